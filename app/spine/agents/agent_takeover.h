// Taking the agents over to the running copy: each agent whose registered unit names another
// copy's program (one that is still installed, or one that moved or went) is unregistered and
// registered again from this copy, its unit rewritten to name this copy's programs; unregistering
// stops it and registering with --now starts the program of this copy. An agent registered from
// this copy is left alone, and one not registered at all is registered. Nothing runs unless the
// restart token presented checks out.
// Thread-safety: takeOverAgents blocks its caller while the verbs run; it shares nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/agents/agent_control.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/process_run.h"

namespace pelk::spine {

// The verbs a take-over uses, by label.
struct TakeOverVerbs {
  // The program of the registered unit: none when not registered, "" when its file is gone.
  std::function<std::optional<std::string>(const std::string& label)> registered;
  // The program this copy's unit runs; none when this copy has no unit for the agent.
  std::function<std::optional<std::string>(const std::string& label)> ours;
  // Registers this copy's unit (written first when the manager writes units) and starts it.
  std::function<desktop::ProcessOutcome(const std::string& label)> enable;
  std::function<desktop::ProcessOutcome(const std::string& label)> disable;

  static TakeOverVerbs through(const AgentManager& manager);
};

struct AgentTakeOver {
  bool refused = false;            // the token did not check out: nothing ran
  std::vector<std::string> lines;  // one per agent, "<label>: …"
  bool failed = false;             // some agent could not be moved over
};

// Writes "taking <label> over from <program> to this copy" (host) for each agent taken over, and
// the failures at error level.
AgentTakeOver takeOverAgents(const std::vector<std::string>& labels, const TakeOverVerbs& verbs,
                             Safeguard::Action action, TokenCheck check, PresentedToken token,
                             const desktop::AppLogger& log);

}  // namespace pelk::spine
