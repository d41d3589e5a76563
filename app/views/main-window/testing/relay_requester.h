// A requester between the browser and a real drive's client: it passes every request on, counts
// them by operation, and for the listings of chosen folders can hold them until the test lets them
// go or answer an error instead, so a test decides when a listing is in flight or fails.
// Thread-safety: any thread; the browser's workers ask while the test holds and releases.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "app/spine/daemon/daemon_client.h"

namespace pelk::app::views::testing {

class RelayRequester final : public DaemonRequesting {
 public:
  using Reply = Result<Bytes, DaemonError>;

  explicit RelayRequester(std::shared_ptr<const DaemonRequesting> to) : to_(std::move(to)) {}

  // Listings of the folder wait until released.
  void hold(uint64_t folder) {
    std::lock_guard g(mu_);
    held_.insert(folder);
  }
  void release(uint64_t folder) {
    {
      std::lock_guard g(mu_);
      held_.erase(folder);
    }
    cv_.notify_all();
  }
  // Listings of the folder fail with the error until healed.
  void fail(uint64_t folder, DaemonError error) {
    std::lock_guard g(mu_);
    failing_.insert_or_assign(folder, std::move(error));
  }
  void heal(uint64_t folder) {
    std::lock_guard g(mu_);
    failing_.erase(folder);
  }
  // Listings of the folder waiting now.
  size_t waiting(uint64_t folder) const {
    std::lock_guard g(mu_);
    auto at = waiting_.find(folder);
    return at == waiting_.end() ? 0 : at->second;
  }
  size_t asked(DaemonOp op) const {
    std::lock_guard g(mu_);
    auto at = asked_.find(op);
    return at == asked_.end() ? 0 : at->second;
  }
  // The items whose readiness (operation 45) was asked, in order.
  std::vector<uint64_t> readinessAsked() const {
    std::lock_guard g(mu_);
    return readiness_;
  }
  void forget() {
    std::lock_guard g(mu_);
    asked_.clear();
    readiness_.clear();
  }

  Reply request(DaemonOp op, BodyView payload) const override {
    const uint64_t item = payload.size() >= 8 ? readWireU64(payload, 0) : 0;
    {
      std::unique_lock g(mu_);
      ++asked_[op];
      if (op == DaemonOp::readiness) readiness_.push_back(item);
      if (op == DaemonOp::list) {
        ++waiting_[item];
        cv_.wait(g, [&] { return !held_.contains(item); });
        --waiting_[item];
        if (auto failing = failing_.find(item); failing != failing_.end()) return Err(failing->second);
      }
    }
    return to_->request(op, payload);
  }

 private:
  std::shared_ptr<const DaemonRequesting> to_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::set<uint64_t> held_;
  std::map<uint64_t, DaemonError> failing_;
  mutable std::map<uint64_t, size_t> waiting_;
  mutable std::map<DaemonOp, size_t> asked_;
  mutable std::vector<uint64_t> readiness_;
};

}  // namespace pelk::app::views::testing
