// Path updates from a script of (moment, satisfied) on a clock of the test's own: a wait moves
// the clock to the next scripted change within its time, or to its end.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "app/account/link_watch.h"

namespace pelk::app::account::testing {

class ScriptedPath final : public PathUpdates {
 public:
  ScriptedPath(double& clock, std::vector<std::pair<double, bool>> changes) : clock_(clock), changes_(std::move(changes)) {}

  std::optional<bool> next(double seconds, const CancelToken& cancel) override {
    if (cancel.cancelled()) return std::nullopt;
    if (next_ < changes_.size() && changes_[next_].first <= clock_ + seconds) {
      clock_ = std::max(clock_, changes_[next_].first);
      return changes_[next_++].second;
    }
    clock_ += seconds;
    return std::nullopt;
  }

 private:
  double& clock_;
  std::vector<std::pair<double, bool>> changes_;
  size_t next_ = 0;
};

}  // namespace pelk::app::account::testing
