/*
 * Carries messages from many senders to one receiver through a bounded buffer under one mutex. A
 * send tries the buffer first and otherwise parks together with its message; each pop moves parked
 * messages into the freed room and wakes their senders. Waiters are completed only after the lock
 * is released, so resumed code can use the channel again without meeting a held mutex. Owning
 * senders share a token whose end marks the end of the stream.
 */
#include "smb/server/runtime/writer_channel.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <system_error>

#include <asio/async_result.hpp>
#include <asio/error.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include "smb/server/runtime/detail/waiter.h"

namespace pelk::smb {
namespace detail {

class WriterChannelCore final : public WaiterQueueOwner {
 public:
  explicit WriterChannelCore(size_t capacity) : capacity_(capacity) {}

  // Sending side.
  enum class TryPush { Pushed, Full, Closed };
  // Moves from the message only when it is pushed. After Full or Closed the caller still holds it,
  // which lets send() park it and offer() hand it back.
  TryPush try_push(WireMessage& message) {
    std::shared_ptr<Waiter> wake;
    {
      std::lock_guard g(mu_);
      if (receiver_gone_) return TryPush::Closed;
      // Room alone is not enough: while senders are parked a newcomer gets Full, or it would
      // overtake them.
      if (buffer_.size() >= capacity_ || !blocked_.empty()) return TryPush::Full;
      buffer_.push_back(std::move(message));
      wake = take_receiver_locked();
    }
    if (wake) wake->complete({});
    return TryPush::Pushed;
  }
  // Queues the message behind the senders already waiting; the waiter completes when the message
  // has entered the buffer (success) or the receiver is gone (broken_pipe).
  void push_waiting(WireMessage message, std::shared_ptr<Waiter> waiter) {
    std::shared_ptr<Waiter> wake;
    {
      std::unique_lock g(mu_);
      if (receiver_gone_) {
        g.unlock();
        if (waiter->claim_grant()) waiter->complete(asio::error::broken_pipe);
        return;
      }
      // send() released the lock after its failed try_push, so the receiver may have emptied the
      // buffer since. Parking now could leave the message waiting for a pop that never comes, so
      // the room is checked again.
      if (buffer_.size() < capacity_ && blocked_.empty()) {
        buffer_.push_back(std::move(message));
        wake = take_receiver_locked();
        waiter->claim_grant();
        g.unlock();
        waiter->complete({});
        if (wake) wake->complete({});
        return;
      }
      blocked_.push_back(Blocked{std::move(waiter), std::move(message)});
    }
  }
  void senders_gone() {
    std::shared_ptr<Waiter> wake;
    {
      std::lock_guard g(mu_);
      senders_gone_ = true;
      wake = take_receiver_locked();
    }
    if (wake) wake->complete({});
  }
  bool open() const {
    std::lock_guard g(mu_);
    return !receiver_gone_;
  }

  // Receiving side: a message, or none with `ended` telling whether the channel is over.
  std::optional<WireMessage> try_pop(bool& ended) {
    std::vector<std::shared_ptr<Waiter>> admitted;
    std::optional<WireMessage> out;
    {
      std::lock_guard g(mu_);
      ended = false;
      if (buffer_.empty()) {
        // The end is reported only with an empty buffer, so messages queued before the last sender
        // went are still delivered.
        ended = senders_gone_;
        return std::nullopt;
      }
      out = std::move(buffer_.front());
      buffer_.pop_front();
      // Done under the same lock as the pop, so the freed room goes to the longest waiting sender
      // before a new try_push can see it.
      admitted = admit_blocked_locked();
    }
    for (auto& w : admitted) w->complete({});
    return out;
  }
  // Parks the receiver until something arrives or the senders are gone.
  void wait_receive(std::shared_ptr<Waiter> waiter) {
    {
      std::unique_lock g(mu_);
      // A message or the end may have come since try_pop looked. Completing at once sends
      // receive() round its loop instead of leaving it asleep after a wake it missed.
      if (buffer_.empty() && !senders_gone_) {
        receiver_ = std::move(waiter);
        return;
      }
    }
    if (waiter->claim_grant()) waiter->complete({});
  }
  void receiver_gone() {
    std::deque<Blocked> refused;
    {
      std::lock_guard g(mu_);
      receiver_gone_ = true;
      buffer_.clear();
      // Swapped out so that the waiters can be refused after the lock is released; their messages
      // go with the local queue.
      refused.swap(blocked_);
    }
    for (auto& b : refused) {
      if (b.waiter->claim_grant()) b.waiter->complete(asio::error::broken_pipe);
    }
  }
  size_t queued() const {
    std::lock_guard g(mu_);
    return buffer_.size();
  }

  void withdraw(Waiter* waiter) override {
    std::vector<std::shared_ptr<Waiter>> admitted;
    {
      std::lock_guard g(mu_);
      if (receiver_.get() == waiter) {
        receiver_.reset();
        return;
      }
      auto it = std::find_if(blocked_.begin(), blocked_.end(),
                             [&](const Blocked& b) { return b.waiter.get() == waiter; });
      if (it != blocked_.end()) blocked_.erase(it);
      admitted = admit_blocked_locked();
    }
    for (auto& w : admitted) w->complete({});
  }

 private:
  struct Blocked {
    std::shared_ptr<Waiter> waiter;
    WireMessage message;
  };

  // Call with mu_ held. Emptying the slot means one parked wait is woken at most once. If the
  // claim fails only the wake is skipped: a message just pushed stays in the buffer for the next
  // receive.
  std::shared_ptr<Waiter> take_receiver_locked() {
    auto w = std::move(receiver_);
    receiver_.reset();
    if (w && !w->claim_grant()) return nullptr;
    return w;
  }
  // Moves waiting senders' messages into the room there is, in their order.
  std::vector<std::shared_ptr<Waiter>> admit_blocked_locked() {
    std::vector<std::shared_ptr<Waiter>> admitted;
    // With capacity 2, one message buffered and two senders parked, the first of them cancelled,
    // the first is dropped without using the room and the second fills it.
    while (buffer_.size() < capacity_ && !blocked_.empty()) {
      Blocked b = std::move(blocked_.front());
      blocked_.pop_front();
      if (!b.waiter->claim_grant()) continue;  // cancelled: its message goes with it
      buffer_.push_back(std::move(b.message));
      admitted.push_back(std::move(b.waiter));
    }
    return admitted;
  }

  const size_t capacity_;
  mutable std::mutex mu_;
  std::deque<WireMessage> buffer_;
  std::deque<Blocked> blocked_;
  std::shared_ptr<Waiter> receiver_;
  bool senders_gone_ = false;
  bool receiver_gone_ = false;
};

// Shared by every copy of an owning sender: its end tells the receiver no more will come.
struct WriterSenderToken {
  explicit WriterSenderToken(std::shared_ptr<WriterChannelCore> c) : core(std::move(c)) {}
  ~WriterSenderToken() { core->senders_gone(); }
  std::shared_ptr<WriterChannelCore> core;
};

}  // namespace detail

asio::awaitable<bool> WriterSender::send(WireMessage message) const {
  auto& core = *token_->core;
  if (auto r = core.try_push(message); r != detail::WriterChannelCore::TryPush::Full) {
    co_return r == detail::WriterChannelCore::TryPush::Pushed;
  }
  std::error_code ec;
  auto token = asio::redirect_error(asio::use_awaitable, ec);
  co_await asio::async_initiate<decltype(token), void(std::error_code)>(
      [&core, &message](auto handler) {
        auto waiter = detail::make_waiter(std::move(handler), &core);
        core.push_waiting(std::move(message), std::move(waiter));
      },
      token);
  // A cancelled wait throws, while a receiver that went gives false, so callers can tell the two
  // apart.
  if (ec == asio::error::operation_aborted) throw std::system_error(ec);
  co_return !ec;
}

OfferOutcome WriterSender::offer(WireMessage message) const {
  switch (token_->core->try_push(message)) {
    case detail::WriterChannelCore::TryPush::Pushed:
      return {OfferOutcome::Status::Sent, {}};
    case detail::WriterChannelCore::TryPush::Full:
      return {OfferOutcome::Status::Full, std::move(message)};
    case detail::WriterChannelCore::TryPush::Closed:
      break;
  }
  return {OfferOutcome::Status::Closed, std::move(message)};
}

bool WriterSender::is_open() const { return token_->core->open(); }

WeakWriterSender WriterSender::downgrade() const { return WeakWriterSender(token_); }

std::optional<WriterSender> WeakWriterSender::upgrade() const {
  // Yields a token only while an owning sender still holds it, so a channel whose end was
  // announced is never reopened.
  if (auto token = token_.lock()) return WriterSender(std::move(token));
  return std::nullopt;
}

WriterReceiver& WriterReceiver::operator=(WriterReceiver&& other) noexcept {
  if (this != &other) {
    // The channel held until now is closed first, so its parked senders are refused rather than
    // left waiting.
    close();
    core_ = std::move(other.core_);
  }
  return *this;
}

WriterReceiver::~WriterReceiver() { close(); }

void WriterReceiver::close() {
  // The pointer is cleared before the call, so closing twice, or closing a moved-from receiver,
  // does nothing.
  if (core_) std::exchange(core_, nullptr)->receiver_gone();
}

asio::awaitable<std::optional<WireMessage>> WriterReceiver::receive() {
  auto& core = *core_;
  for (;;) {
    bool ended = false;
    if (auto m = core.try_pop(ended)) co_return m;
    if (ended) co_return std::nullopt;
    co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::error_code)>(
        [&core](auto handler) { core.wait_receive(detail::make_waiter(std::move(handler), &core)); },
        asio::use_awaitable);
  }
}

size_t WriterReceiver::queued() const { return core_ ? core_->queued() : 0; }

std::pair<WriterSender, WriterReceiver> WriterChannel::make(size_t capacity) {
  auto core = std::make_shared<detail::WriterChannelCore>(capacity);
  // Only senders hold the token; the receiver holds the core directly and so does not keep the
  // sending side open.
  auto token = std::make_shared<detail::WriterSenderToken>(core);
  return {WriterSender(std::move(token)), WriterReceiver(std::move(core))};
}

}  // namespace pelk::smb
