// What the service manager's `show` lines say about one agent: not loaded (the manager does not
// know it, or the query failed), running, or stuck with the reasons joined by ", ".
// Thread-safety: pure functions; any thread.
#pragma once

#include <optional>
#include <string>

namespace pelk::spine {

struct AgentVerdict {
  enum class State { notLoaded, running, stuck };
  State state = State::notLoaded;
  std::string reason;  // for stuck

  static AgentVerdict notLoaded() { return {State::notLoaded, {}}; }
  static AgentVerdict running() { return {State::running, {}}; }
  static AgentVerdict stuck(std::string why) { return {State::stuck, std::move(why)}; }
  bool operator==(const AgentVerdict&) const = default;
};

// The lines "Key=Value" of `show -p LoadState,ActiveState,SubState,Result,ExecMainStatus`, or
// none when `show` failed. Not loaded unless LoadState is "loaded"; running when SubState is
// "running"; otherwise stuck with those that apply of "Result = start-limit-hit", "last exit code
// = 78" (ExecMainStatus platform::kNoRestartExitStatus) and "state = spawn failed" (ExecMainStatus
// 203), in that order; with none of them, stuck with "state = not running" when ActiveState is
// "inactive" or "failed" (the units restart every other end, so the agent is down), else running
// (starting, or about to start again). Of repeated keys the first counts.
AgentVerdict judgeShow(const std::optional<std::string>& lines);

}  // namespace pelk::spine
