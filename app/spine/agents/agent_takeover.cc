/*
 * Moves agents to the running copy by comparing two program paths for each label: the one the
 * enabled unit starts and the one this copy's unit would start. The token is checked before any
 * verb is called, so a refusal returns with no lines and nothing changed. After that each agent is
 * handled alone, and one failure marks the whole result while the loop carries on.
 */
#include "app/spine/agents/agent_takeover.h"

#include "app/spine/agents/agent_units.h"

namespace pelk::spine {
namespace {

std::string described(const desktop::ProcessOutcome& o) {
  return o.text.empty() ? "exited " + std::to_string(o.status) : o.text;
}

}  // namespace

// Filled by position: registered and ours share a type, as do enable and disable, so the order
// must follow the struct.
TakeOverVerbs TakeOverVerbs::through(const AgentManager& manager) {
  return {
      [manager](const std::string& l) { return registeredProgram(manager, l); },
      [manager](const std::string& l) { return copyProgram(manager, l); },
      [manager](const std::string& l) { return registerAgent(manager, l); },
      [manager](const std::string& l) { return unregisterAgent(manager, l); },
  };
}

AgentTakeOver takeOverAgents(const std::vector<std::string>& labels, const TakeOverVerbs& verbs,
                             Safeguard::Action action, TokenCheck check, PresentedToken token,
                             const desktop::AppLogger& log) {
  AgentTakeOver out;
  if (!check(action, token.token, token.subject)) {
    out.refused = true;
    return out;
  }
  for (const std::string& label : labels) {
    const std::optional<std::string> ours = verbs.ours(label);
    if (!ours) {
      log.error("%{public}s: this copy has no unit for it, so it stays as it is", label);
      out.lines.push_back(label + ": this copy has no unit for it");
      out.failed = true;
      continue;
    }
    const std::optional<std::string> registered = verbs.registered(label);
    // The paths are compared as exact text. With "/old/d" registered and "/new/d" ours the agent
    // is moved; an empty registered path, from a unit whose file went, differs from a real path
    // and is moved too.
    if (registered && *registered == *ours) {
      out.lines.push_back(label + ": already runs this copy");
      continue;
    }
    if (registered) {
      log.log("taking %{public}s over from %{public}s to this copy", label,
              registered->empty() ? std::string("a copy that went") : *registered);
      if (auto o = verbs.disable(label); o.status != 0) {
        log.error("%{public}s could not be unregistered: %{public}s", label, described(o));
        out.lines.push_back(label + ": take-over failed: " + described(o));
        out.failed = true;
        // Without a successful unregister the new registration is not attempted.
        continue;
      }
    }
    if (auto o = verbs.enable(label); o.status != 0) {
      log.error("%{public}s could not be registered from this copy: %{public}s", label, described(o));
      out.lines.push_back(label + ": take-over failed: " + described(o));
      out.failed = true;
      continue;
    }
    out.lines.push_back(label + (registered ? ": taken over, now runs " : ": registered, runs ") + *ours);
  }
  return out;
}

}  // namespace pelk::spine
