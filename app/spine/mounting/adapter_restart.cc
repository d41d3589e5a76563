/*
 * Builds callables that restart the SMB agent and explain why it is down. The explanation prefers
 * the last error in the adapter's log and falls back on the manager's verdict. Each callable owns
 * its copy of the manager, so it can outlive the call that built it.
 */
#include "app/spine/mounting/adapter_restart.h"

#include "platform/files.h"

namespace pelk::mounting {

std::function<AdapterRestart(uid_t)> restartAdapterThrough(spine::AgentManager manager) {
  return [manager = std::move(manager)](uid_t) {
    // The manager acts in the person's own session, so the user id names nothing more.
    const desktop::ProcessOutcome out = desktop::runProcess(manager.tool, spine::kickstartArguments(manager, spine::kSmbAgent));
    // The answer names the tool without its folder: /usr/bin/tool gives tool.
    const size_t slash = manager.tool.rfind('/');
    return AdapterRestart{out.status, out.text, slash == std::string::npos ? manager.tool : manager.tool.substr(slash + 1)};
  };
}

std::optional<std::string> lastStartFailure(std::string_view log) {
  std::optional<std::string> found;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    // A last line without a newline still counts; at then passes the size and ends the loop.
    if (end == std::string_view::npos) end = log.size();
    const std::string_view line = log.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with("Error: ")) continue;
    std::string_view text = line.substr(7);
    // The server writes the failure quoted, with its quotes and backslashes escaped.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
      // Skips the backslash and keeps the character after it, so \" gives a bare quote; a
      // backslash at the very end stays.
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
      plain += text[i];
    }
    found = std::move(plain);
  }
  return found;
}

std::function<std::optional<std::string>()> serverDownThrough(spine::AgentManager manager, std::string adapter_log) {
  return [manager = std::move(manager), adapter_log = std::move(adapter_log)]() -> std::optional<std::string> {
    const spine::AgentVerdict verdict = spine::agentVerdict(manager, spine::kSmbAgent);
    if (verdict.state != spine::AgentVerdict::State::stuck) return std::nullopt;
    const auto log = platform::read_file(adapter_log);
    // An unreadable log and one without an error line both fall through to the verdict's reason.
    if (auto failure = log.ok() ? lastStartFailure(*log) : std::nullopt) return failure;
    return verdict.reason;
  };
}

}  // namespace pelk::mounting
