// An updater the test answers itself: checks and fetches wait in order until the test answers
// them, and `busy`, the last check and the automatic-check setting are plain fields.
// Thread-safety: the test's thread.
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "app/updates/update_controller.h"

namespace pelk::app::updates::testing {

struct FakeUpdateSourceState {
  std::deque<std::function<void(Result<FeedItem, UpdateError>)>> checks;
  std::deque<std::pair<FeedItem, std::function<void(Result<std::string, UpdateError>)>>> stages;
  bool busy = false;
  bool automatic = true;
  std::optional<int64_t> lastCheck;
  std::function<void(uint64_t)> received;  // the last fetch's
};

class FakeUpdateSource final : public UpdateSource {
 public:
  explicit FakeUpdateSource(std::shared_ptr<FakeUpdateSourceState> state) : state_(std::move(state)) {}
  void check(std::function<void(Result<FeedItem, UpdateError>)> done) override { state_->checks.push_back(std::move(done)); }
  void stage(const FeedItem& item, std::function<void(uint64_t)> received,
             std::function<void(Result<std::string, UpdateError>)> done) override {
    state_->received = std::move(received);
    state_->stages.emplace_back(item, std::move(done));
  }
  bool busy() const override { return state_->busy; }
  std::optional<int64_t> lastCheckMs() const override { return state_->lastCheck; }
  bool automaticChecks() const override { return state_->automatic; }

 private:
  std::shared_ptr<FakeUpdateSourceState> state_;
};

}  // namespace pelk::app::updates::testing
