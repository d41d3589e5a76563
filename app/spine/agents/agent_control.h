// The login agents through the session's service manager: `systemctl --user` where the person's
// session has a user manager ($XDG_RUNTIME_DIR/systemd/private exists), else our own
// `pelkos-supervisor`, which takes the same verbs and prints the same `show` lines. The units
// "pelkos-daemon.service" and "pelkos-smb.service" lie in the install's share/systemd/user/.
//   register:   enable --now <unit file>     unregister: disable --now <unit>
//   print:      show -p LoadState,ActiveState,SubState,Result,ExecMainStatus <unit>
//   kickstart:  restart <unit>               bootout:    reset-failed <unit>
// Every tool runs from an argument list (no shell) and blocks its caller until it exits.
// Thread-safety: any thread; nothing here is shared.
#pragma once

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/agents/agent_verdict.h"
#include "app/spine/tokens/action_token.h"
#include "app/spine/tokens/spend_check.h"
#include "platform/desktop/process_run.h"
#include "platform/result.h"

namespace pelk::spine {

inline constexpr const char* kDaemonAgent = "com.omberlux.pelkos.daemon";
inline constexpr const char* kSmbAgent = "com.omberlux.pelkos.smb";

// "pelkos-daemon.service" for kDaemonAgent, "pelkos-smb.service" for kSmbAgent, else none.
std::optional<std::string> unitOfAgent(const std::string& label);

struct AgentManager {
  std::string tool;                 // the program that takes the verbs
  std::vector<std::string> prefix;  // the arguments before each verb ("--user" for systemctl)
  std::string unit_folder;          // where the units registered lie (the install's share/systemd/user)
  // When set, the units registered are written into `unit_folder` from this copy's own units
  // (its share/systemd/user) naming the programs in `programs` (its bin): a copy's units name the
  // prefix it was installed into, which is not where a copy the move offer moved runs from.
  std::string templates;
  std::string programs;
};

// systemctl --user when `runtime_dir`/systemd/private exists, else `supervisor`.
AgentManager chooseAgentManager(const std::optional<std::string>& runtime_dir, const std::string& supervisor,
                                const std::string& unit_folder, const std::string& systemctl = "/usr/bin/systemctl");

enum class HandleStatus { enabled, notRegistered, notFound };

// The argument lists of the verbs.
std::vector<std::string> registerArguments(const AgentManager& m, const std::string& label);
std::vector<std::string> unregisterArguments(const AgentManager& m, const std::string& label);
std::vector<std::string> printArguments(const AgentManager& m, const std::string& label);
std::vector<std::string> kickstartArguments(const AgentManager& m, const std::string& label);
std::vector<std::string> bootoutArguments(const AgentManager& m, const std::string& label);

// A tool's run with its standard output read (UTF-8 repaired, trimmed) and its standard error
// on the null device; status -1 when it could not be started.
struct OutputRun {
  int status = -1;
  std::string out;
};
OutputRun runWithOutput(const std::string& path, const std::vector<std::string>& arguments);
// The output when the tool started and exited 0, none otherwise.
std::optional<std::string> runForOutput(const std::string& path, const std::vector<std::string>& arguments);

// Enabled when UnitFileState says so; otherwise not registered, or not found when the install
// holds no unit file for the agent (its templates, when the manager writes the units).
HandleStatus handleStatus(const AgentManager& m, const std::string& label);
// The judge of the print verb's lines (not loaded when the tool fails).
AgentVerdict agentVerdict(const AgentManager& m, const std::string& label);
// Whether the manager has the agent loaded; "the service manager could not be started" when its
// tool cannot run (the updater's staged swap asks this).
Result<bool, std::string> agentKnown(const AgentManager& m, const std::string& label);
desktop::ProcessOutcome registerAgent(const AgentManager& m, const std::string& label);
desktop::ProcessOutcome unregisterAgent(const AgentManager& m, const std::string& label);
desktop::ProcessOutcome bootoutAgent(const AgentManager& m, const std::string& label);

// What a restart presents: the token and the subject it was made for.
struct PresentedToken {
  Bits128 token;
  Bits128 subject;
};

// Checks the token before anything runs: a forged one answers (1, "refused: a forged token"),
// the check having reported it. Otherwise logs "restarting <label> for <action>" (host) and
// answers the kickstart verb's outcome.
desktop::ProcessOutcome kickstartAgent(const AgentManager& m, Safeguard::Action action, const std::string& label,
                                       TokenCheck check, PresentedToken token);
// kickstartAgent of the daemon agent with checkRestartToken, on a thread of its own.
std::future<desktop::ProcessOutcome> restartDaemonAgent(AgentManager m, Safeguard::Action action,
                                                        PresentedToken token);

}  // namespace pelk::spine
