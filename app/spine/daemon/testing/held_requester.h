// A daemon requester for the models' tests: it answers each operation from a reply the
// test sets (or, made over a real client, passes the operations without one on to it), counts the
// requests and keeps their bodies, and can hold every request until the test lets them go, so a
// test decides when a poll, or a request to the real daemon, is in flight.
// Thread-safety: any thread; the model's poll asks from its worker while the test sets replies.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "app/spine/daemon/daemon_client.h"

namespace pelk::app::testing {

class HeldRequester final : public DaemonRequesting {
 public:
  using Reply = Result<Bytes, DaemonError>;

  HeldRequester() = default;
  explicit HeldRequester(std::shared_ptr<const DaemonRequesting> next) : next_(std::move(next)) {}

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

  std::vector<Bytes> bodies(DaemonOp op) const {
    std::lock_guard hold(mu_);
    auto at = bodies_.find(op);
    return at == bodies_.end() ? std::vector<Bytes>{} : at->second;
  }

  Reply request(DaemonOp op, BodyView body) const override {
    std::unique_lock hold(mu_);
    ++asked_[op];
    bodies_[op].emplace_back(body.begin(), body.end());
    cv_.wait(hold, [&] { return !held_; });
    auto at = replies_.find(op);
    if (at != replies_.end()) return at->second;
    if (!next_) return Err(DaemonError{DaemonError::notConnected});
    // The real client may take its time: other requests and the test's own calls go on meanwhile.
    hold.unlock();
    return next_->request(op, body);
  }

 private:
  std::shared_ptr<const DaemonRequesting> next_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool held_ = false;
  std::map<DaemonOp, Reply> replies_;
  mutable std::map<DaemonOp, size_t> asked_;
  mutable std::map<DaemonOp, std::vector<Bytes>> bodies_;
};

}  // namespace pelk::app::testing
