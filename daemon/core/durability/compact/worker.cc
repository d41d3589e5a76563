/*
 * Decides on each tick whether to settle, skip or run a pass. Settling comes first, even when the
 * drive is busy, and a failure there ends the tick. The times of the last pass and of each cooling
 * pack live only in this object.
 */
#include "daemon/core/durability/compact/worker.h"

#include <iterator>

#include "daemon/core/durability/compact/settle.h"

namespace pelk::compact {

void Worker::once(const std::string& text, const LogFn& log) {
  if (last_once_ == text) return;
  log(text);
  last_once_ = text;
}

Worker::Ticked Worker::tick(Drive& drive, const Hooks& hooks, const Policy& policy, const LogFn& log) {
  if (auto settled = settle(drive); !settled) {
    once("a compaction this Mac started is NOT SETTLED, and its pack stays held: " + settled.error().display() +
             "; asked again every " + std::to_string(policy.retry_secs) + "s",
         log);
    return NotSettled{std::move(settled).error()};
  }
  if (hooks.busy()) return Skipped{};
  const int64_t quiet = hooks.quiet_secs();
  // Both hooks are called before the interval is checked, so they run even on ticks that then
  // skip.
  const bool vetoed = hooks.veto();
  const int64_t now = drive.now_ms();
  if (last_pass_ms_ && now - *last_pass_ms_ < policy.interval_secs * 1000) return Skipped{};
  if (vetoed || quiet < policy.quiet_secs) return Skipped{};

  // Set before the pass runs, so a pass that stops on an error also waits a full interval.
  last_pass_ms_ = now;
  std::erase_if(cooling_, [&](const auto& entry) { return entry.second <= now; });
  Passed passed = pass(drive, hooks, policy, cooling_);
  if (!passed.relocations.empty() || !passed.left.empty()) {
    log("compacted " + std::to_string(passed.relocations.size()) + " of this Mac's pack(s), uploading " +
        std::to_string(passed.uploaded / 1'048'576) + " MB; " + std::to_string(passed.left.size()) +
        " left as they were, not asked again for " + std::to_string(policy.cooldown_secs / 3600) + "h");
    for (const Left& left : passed.left) log(left.pack + " left as it is: " + left.reason);
  }
  // The cooldown counts from the start of the pass, not from its end.
  for (const Left& left : passed.left) cooling_[left.pack] = now + policy.cooldown_secs * 1000;
  if (passed.stopped) {
    once("COMPACTION STOPPED: " + passed.stopped->display() + "; the next pass asks again", log);
  } else {
    // A pass that ran through forgets the last text, so the same trouble is logged again if it
    // returns.
    last_once_.reset();
  }
  return passed;
}

}  // namespace pelk::compact
