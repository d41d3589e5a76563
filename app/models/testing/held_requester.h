// A daemon requester for the transfers model's tests: it answers each operation from a reply the
// test sets, counts the requests, and can hold every request until the test lets them go, so a
// test decides when a poll is in flight.
// Thread-safety: any thread; the model's poll asks from its worker while the test sets replies.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>

#include "app/spine/daemon/daemon_client.h"

namespace pelk::app::models::testing {

class HeldRequester final : public DaemonRequesting {
 public:
  using Reply = Result<Bytes, DaemonError>;

  void set(DaemonOp op, Reply reply) {
    std::lock_guard hold(mu_);
    replies_.insert_or_assign(op, std::move(reply));
  }
  void hold() {
    std::lock_guard hold(mu_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard hold(mu_);
      held_ = false;
    }
    cv_.notify_all();
  }
  size_t asked(DaemonOp op) const {
    std::lock_guard hold(mu_);
    auto at = asked_.find(op);
    return at == asked_.end() ? 0 : at->second;
  }

  Reply request(DaemonOp op, BodyView) const override {
    std::unique_lock hold(mu_);
    ++asked_[op];
    cv_.wait(hold, [&] { return !held_; });
    auto at = replies_.find(op);
    if (at == replies_.end()) return Err(DaemonError{DaemonError::notConnected});
    return at->second;
  }

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool held_ = false;
  std::map<DaemonOp, Reply> replies_;
  mutable std::map<DaemonOp, size_t> asked_;
};

}  // namespace pelk::app::models::testing
