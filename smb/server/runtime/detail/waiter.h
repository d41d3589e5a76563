// Waiter: one coroutine suspended in one of our primitives (a lock, the shutdown notifier, the
// writer channel) until the primitive grants it or its cancellation slot fires. The primitive keeps
// its waiters in a queue under its own mutex; whichever of grant and cancel comes first wins the
// waiter's state, and only the winner completes it, so each waiter is completed exactly once.
//
// Completion is always posted to the waiter's own executor, never run on the thread that granted
// it: a guard released inside a destructor must not resume another coroutine on that stack.
// Thread-safety: grant and cancel may race from any threads; the state word decides.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/error.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>

namespace pelk::smb::detail {

class Waiter {
 public:
  enum State : int { kQueued, kGranted, kCancelled };
  virtual ~Waiter() = default;

  // The primitive calls this under its mutex; true when the waiter was still queued and is now
  // granted (the primitive then completes it, after dropping the mutex).
  bool claim_grant() {
    int expected = kQueued;
    return state_.compare_exchange_strong(expected, kGranted, std::memory_order_acq_rel);
  }
  bool claim_cancel() {
    int expected = kQueued;
    return state_.compare_exchange_strong(expected, kCancelled, std::memory_order_acq_rel);
  }
  // Resumes the waiting coroutine with ec (success or operation_aborted).
  virtual void complete(std::error_code ec) = 0;

 private:
  std::atomic<int> state_{kQueued};
};

// The part of a primitive a cancelled waiter reports back to: it removes the waiter from its queue
// and grants whatever the removal unblocked.
class WaiterQueueOwner {
 public:
  virtual void withdraw(Waiter* waiter) = 0;

 protected:
  ~WaiterQueueOwner() = default;
};

template <class Handler>
class WaiterFor final : public Waiter {
 public:
  explicit WaiterFor(Handler handler)
      : handler_(std::move(handler)),
        work_(asio::prefer(asio::get_associated_executor(handler_),
                           asio::execution::outstanding_work.tracked)) {}

  void complete(std::error_code ec) override {
    auto executor = asio::get_associated_executor(handler_);
    asio::post(executor, [handler = std::move(handler_), work = std::move(work_), ec]() mutable {
      // The cancellation handler we installed must not outlive the operation it belonged to.
      auto slot = asio::get_associated_cancellation_slot(handler);
      if (slot.is_connected()) slot.clear();
      (void)work;
      std::move(handler)(ec);
    });
  }

  Handler& handler() { return handler_; }

 private:
  Handler handler_;
  decltype(asio::prefer(asio::get_associated_executor(std::declval<Handler&>()),
                        asio::execution::outstanding_work.tracked)) work_;
};

// Makes the waiter for handler and, when the handler has a cancellation slot, installs a
// cancellation handler that withdraws it from owner. The owner must outlive every queued waiter.
template <class Handler>
std::shared_ptr<Waiter> make_waiter(Handler handler, WaiterQueueOwner* owner) {
  auto waiter = std::make_shared<WaiterFor<Handler>>(std::move(handler));
  auto slot = asio::get_associated_cancellation_slot(waiter->handler());
  if (slot.is_connected()) {
    slot.assign([weak = std::weak_ptr<Waiter>(waiter), owner](asio::cancellation_type type) {
      if (type == asio::cancellation_type::none) return;
      auto w = weak.lock();
      if (!w || !w->claim_cancel()) return;  // already granted: nothing to undo
      owner->withdraw(w.get());
      w->complete(asio::error::operation_aborted);
    });
  }
  return waiter;
}

}  // namespace pelk::smb::detail
