// A daemon requester that passes each request on to a real client, counting them per operation,
// and can hold them at its gate until the test opens it, so a test decides how long a request to
// the real daemon stays out.
// Thread-safety: any thread; requests run on the model's workers while the test holds and opens.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "app/spine/daemon/daemon_client.h"

namespace pelk::app::models::testing {

class GatedRequester final : public DaemonRequesting {
 public:
  explicit GatedRequester(std::shared_ptr<const DaemonRequesting> next) : next_(std::move(next)) {}

  void hold() {
    std::lock_guard g(mu_);
    held_ = true;
  }
  void open() {
    {
      std::lock_guard g(mu_);
      held_ = false;
    }
    cv_.notify_all();
  }
  // Requests of the operation that reached the gate.
  size_t asked(DaemonOp op) const {
    std::lock_guard g(mu_);
    auto at = asked_.find(op);
    return at == asked_.end() ? 0 : at->second;
  }

  Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const override {
    {
      std::unique_lock g(mu_);
      ++asked_[op];
      cv_.wait(g, [&] { return !held_; });
    }
    return next_->request(op, payload);
  }

 private:
  std::shared_ptr<const DaemonRequesting> next_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool held_ = false;
  mutable std::map<DaemonOp, size_t> asked_;
};

}  // namespace pelk::app::models::testing
