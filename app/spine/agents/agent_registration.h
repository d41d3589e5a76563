// One registration pass over the login agents, as plain rules over the service manager's verbs:
// each agent in turn is registered when it is not; when the manager has it enabled but will not
// run it (not loaded: enabled from a copy whose unit file has gone; stuck: it cannot start), it is
// repaired once by unregistering and registering it again from this copy (a stuck one is booted
// out first); then one detail line says how it stands. The lines and the status summing them up
// are the person's (Linux words); the log lines keep the agents' own words.
// Thread-safety: registerAgents blocks its caller while the verbs run; it shares nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/spine/agents/agent_control.h"
#include "app/spine/agents/agent_verdict.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/process_run.h"

namespace pelk::spine {

// The agents, always in this order: the daemon, then the SMB server.
std::vector<std::string> suiteAgents();

// The verbs one pass uses, by label.
struct AgentVerbs {
  std::function<HandleStatus(const std::string& label)> status;
  std::function<desktop::ProcessOutcome(const std::string& label)> enable;
  std::function<desktop::ProcessOutcome(const std::string& label)> disable;
  std::function<desktop::ProcessOutcome(const std::string& label)> bootout;
  std::function<AgentVerdict(const std::string& label)> verdict;

  // The verbs of a service manager.
  static AgentVerbs through(const AgentManager& manager);
};

inline constexpr const char* kAgentsRunning = "Running";
inline constexpr const char* kAgentsStuck =
    "Couldn't restart pelkDrive's helpers. Turn pelkDrive off, then on again, in Settings \u203a Startup Applications.";
inline constexpr const char* kAgentsNotConnected = "Not connected";

struct AgentRegistration {
  std::vector<std::string> lines;  // one per agent, "<label>: …"
  std::string detail;              // the lines joined with "; "
  std::string status;              // one of the three texts above
};

// Registers and repairs `labels` in order, writing its lines to `log` ("host").
AgentRegistration registerAgents(const std::vector<std::string>& labels, const AgentVerbs& verbs,
                                 const desktop::AppLogger& log);

}  // namespace pelk::spine
