/*
 * Turns the manager's property lines into one verdict by testing them in a fixed order: loaded,
 * running, known failure reasons, then plain down. The order matters because properties of an
 * earlier run can linger beside a healthy current state.
 */
#include "app/spine/agents/agent_verdict.h"

#include <map>
#include <vector>

#include "platform/agent_exit.h"

namespace pelk::spine {
namespace {

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

}  // namespace

AgentVerdict judgeShow(const std::optional<std::string>& lines) {
  if (!lines) return AgentVerdict::notLoaded();
  std::map<std::string, std::string> values;
  size_t i = 0;
  while (i < lines->size()) {
    size_t j = lines->find('\n', i);
    if (j == std::string::npos) j = lines->size();
    std::string line = lines->substr(i, j - i);
    i = j + 1;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Splitting at the first "=" keeps later ones in the value, and emplace ignores a key already
    // present, which makes the first line count.
    values.emplace(trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)));
  }
  auto value = [&](const char* key) {
    auto it = values.find(key);
    // A missing key reads as "", which matches none of the words tested below.
    return it == values.end() ? std::string() : it->second;
  };
  if (value("LoadState") != "loaded") return AgentVerdict::notLoaded();
  if (value("SubState") == "running") return AgentVerdict::running();
  std::vector<std::string> reasons;
  if (value("Result") == "start-limit-hit") reasons.emplace_back("Result = start-limit-hit");
  if (value("ExecMainStatus") == std::to_string(platform::kNoRestartExitStatus))
    reasons.emplace_back("last exit code = " + std::to_string(platform::kNoRestartExitStatus));
  if (value("ExecMainStatus") == "203") reasons.emplace_back("state = spawn failed");
  // Its unit restarts it after every other end, so one that is neither running nor coming back
  // was stopped from outside the application, or by the manager giving up.
  const std::string active = value("ActiveState");
  // Added only when nothing more telling was found: a failed unit with start-limit-hit and status
  // 203 reads "Result = start-limit-hit, state = spawn failed", without this text.
  if (reasons.empty() && (active == "inactive" || active == "failed")) reasons.emplace_back("state = not running");
  if (reasons.empty()) return AgentVerdict::running();
  std::string joined;
  for (const auto& r : reasons) {
    if (!joined.empty()) joined += ", ";
    joined += r;
  }
  return AgentVerdict::stuck(joined);
}

}  // namespace pelk::spine
