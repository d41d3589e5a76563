// The compaction worker of one drive: each tick settles what an earlier compaction left
// unfinished, and at most once an interval, while the drive is quiet, runs a pass. Packs left as
// they were cool down before they are asked again; a trouble that repeats is logged once.
//
// Thread-safety: one thread ticks a Worker at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "daemon/core/durability/compact/pass.h"
#include "daemon/core/durability/compact/policy.h"

namespace pelk::compact {

class Worker {
 public:
  struct Skipped {};
  struct NotSettled {
    CompactError error;
  };
  using Ticked = std::variant<Skipped, NotSettled, Passed>;

  Ticked tick(Drive& drive, const Hooks& hooks, const Policy& policy, const LogFn& log);
  // Writes `text` unless it is the last text written this way.
  void once(const std::string& text, const LogFn& log);

  const CoolDown& cooling() const { return cooling_; }

 private:
  std::optional<std::string> last_once_;
  std::optional<int64_t> last_pass_ms_;
  CoolDown cooling_;
};

}  // namespace pelk::compact
