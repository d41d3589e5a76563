/*
 * Runs a backend GET on a detached thread and hands its answer to a waiting receiver through a
 * shared channel. The channel counts senders still owing an outcome, and each one leaves the count
 * by answering or by giving up. A receiver can therefore tell a slow GET from one that will never
 * answer.
 */
#include "daemon/core/fetch/pool/hedged_get.h"

#include <exception>
#include <system_error>
#include <thread>

#include "platform/log.h"
#include "platform/threads.h"

namespace pelk::pool {

void GetChannel::add_sender() {
  std::lock_guard lock(mu_);
  ++senders_;
}

void GetChannel::send(GetAnswer answer) {
  {
    std::lock_guard lock(mu_);
    // Queued before the count drops: if the push throws, the sender is still counted and the
    // thread's catch can take it off once.
    answers_.push_back(std::move(answer));
    --senders_;
  }
  cv_.notify_all();
}

void GetChannel::sender_gone() {
  {
    std::lock_guard lock(mu_);
    --senders_;
  }
  cv_.notify_all();
}

std::optional<GetAnswer> GetChannel::receive_for(std::chrono::nanoseconds timeout, bool& closed) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, timeout, [&] { return !answers_.empty() || senders_ <= 0; });
  // A timeout leaves `closed` false. With two senders, one failing and one answering, the answer
  // comes out first and only the next call reports closed.
  closed = answers_.empty() && senders_ <= 0;
  if (answers_.empty()) return std::nullopt;
  GetAnswer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

std::optional<GetAnswer> GetChannel::receive(bool& closed) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !answers_.empty() || senders_ <= 0; });
  closed = answers_.empty() && senders_ <= 0;
  if (answers_.empty()) return std::nullopt;
  GetAnswer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

bool hedged_get(std::shared_ptr<Backend> backend, std::shared_ptr<GetChannel> channel, const std::string& key,
                uint64_t offset, uint32_t len, bool is_hedge) {
  // Counted before the thread exists, or a receiver could find no senders and take the channel for
  // closed.
  channel->add_sender();
  try {
    // The thread may outlive this call, so it owns copies of all it uses.
    std::thread t([backend = std::move(backend), channel, key, offset, len, is_hedge] {
      platform::set_thread_name(is_hedge ? "pelkos-hedge" : "pelkos-get");
      // An exception out of the backend must not end the daemon: the thread ends without an
      // answer, and a run left with no answer at all fails with "fetch thread vanished".
      try {
        TimedGet got = backend->get_timed(key, offset, len);
        channel->send(GetAnswer{is_hedge, std::move(got)});
      } catch (const std::exception& e) {
        log_line(std::string("pelkos-core: a GET thread failed: ") + e.what());
        channel->sender_gone();
      } catch (...) {
        log_line("pelkos-core: a GET thread failed");
        channel->sender_gone();
      }
    });
    t.detach();
    return true;
  } catch (const std::system_error&) {
    channel->sender_gone();
    return false;
  }
}

}  // namespace pelk::pool
