#include "smb/server/runtime/writer_backlog.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

namespace pelk::smb {

WriterBacklog::Posted WriterBacklog::post(const WriterSender& sender, WireMessage message,
                                          const asio::any_io_executor& executor) {
  {
    std::lock_guard g(mu_);
    if (queue_.empty() && !drain_pending_) {
      OfferOutcome offered = sender.offer(std::move(message));
      switch (offered.status) {
        case OfferOutcome::Status::Sent: return Posted::Sent;
        case OfferOutcome::Status::Closed: return Posted::Closed;
        case OfferOutcome::Status::Full: message = std::move(offered.returned); break;
      }
    } else if (!sender.is_open()) {
      return Posted::Closed;
    }
    queue_.push_back(std::move(message));
    if (drain_pending_) return Posted::Queued;
    drain_pending_ = true;
  }
  // Started outside the lock: co_spawn may run the drain at once on this thread.
  asio::co_spawn(
      executor,
      [self = shared_from_this(), writer = sender.downgrade()]() -> asio::awaitable<void> {
        // A message posted after a drain emptied the queue but before the flag was cleared waits
        // for this task, so it looks again before it goes.
        for (;;) {
          co_await self->drain(writer);
          std::lock_guard g(self->mu_);
          if (self->queue_.empty()) {
            self->drain_pending_ = false;
            co_return;
          }
        }
      },
      asio::detached);
  return Posted::Queued;
}

asio::awaitable<void> WriterBacklog::drain(WeakWriterSender writer) {
  auto turn = co_await draining_.lock();
  for (;;) {
    WireMessage next;
    {
      std::lock_guard g(mu_);
      if (queue_.empty()) co_return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    std::optional<WriterSender> sender = writer.upgrade();
    if (!sender || !co_await sender->send(std::move(next))) {
      std::lock_guard g(mu_);
      queue_.clear();
      co_return;
    }
  }
}

size_t WriterBacklog::waiting() const {
  std::lock_guard g(mu_);
  return queue_.size();
}

}  // namespace pelk::smb
