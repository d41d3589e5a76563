/*
 * Works through the labels one at a time using injected verbs: read the registration, enable if
 * needed, ask for a verdict, repair at most once, then ask again and word the result. The repair
 * step changes things only through the verbs, and the wording step asks afresh, so a line
 * describes the agent after any repair. A failure ends the work on that agent alone and the loop
 * goes on to the next. The final status is reduced from a count of running agents and one flag.
 */
#include "app/spine/agents/agent_registration.h"

#include <optional>

namespace pelk::spine {
namespace {

bool failed(const desktop::ProcessOutcome& o) { return o.status != 0; }

// A tool that fails without a word still gives the person something to read: status 3 with empty
// text becomes "exited 3".
std::string description(const desktop::ProcessOutcome& o) {
  return o.text.empty() ? "exited " + std::to_string(o.status) : o.text;
}

// Unregisters and registers again; the failure's description when either fails.
std::optional<std::string> reRegister(const std::string& label, const AgentVerbs& verbs) {
  // Disabling comes first, and its failure ends the attempt, so enable is not called on top of a
  // registration that would not go away.
  if (auto out = verbs.disable(label); failed(out)) return description(out);
  if (auto out = verbs.enable(label); failed(out)) return description(out);
  return std::nullopt;
}

}  // namespace

std::vector<std::string> suiteAgents() { return {kDaemonAgent, kSmbAgent}; }

// The braces fill the fields by position, and enable, disable and bootout share one type, so
// swapping two lambdas would still compile. Each lambda holds its own copy of the manager, so the
// verbs may outlive the argument.
AgentVerbs AgentVerbs::through(const AgentManager& manager) {
  return {
      [manager](const std::string& l) { return handleStatus(manager, l); },
      [manager](const std::string& l) { return registerAgent(manager, l); },
      [manager](const std::string& l) { return unregisterAgent(manager, l); },
      [manager](const std::string& l) { return bootoutAgent(manager, l); },
      [manager](const std::string& l) { return agentVerdict(manager, l); },
  };
}

AgentRegistration registerAgents(const std::vector<std::string>& labels, const AgentVerbs& verbs,
                                 const desktop::AppLogger& log) {
  AgentRegistration out;
  size_t running = 0;
  bool repair_failed = false;
  for (const std::string& label : labels) {
    HandleStatus status = verbs.status(label);
    // Without its unit file there is nothing this copy could register.
    if (status != HandleStatus::notFound) {
      std::optional<std::string> failure;
      // An agent enabled just now falls through to the verdict below, so a fresh registration that
      // did not load is repaired in the same pass.
      if (status != HandleStatus::enabled) {
        if (auto o = verbs.enable(label); failed(o)) failure = description(o);
        else status = verbs.status(label);
      }
      if (!failure && status == HandleStatus::enabled) {
        const AgentVerdict verdict = verbs.verdict(label);
        if (verdict.state == AgentVerdict::State::notLoaded) {
          log.log("%{public}s enabled but not loaded; re-registering from this bundle", label);
          failure = reRegister(label, verbs);
        } else if (verdict.state == AgentVerdict::State::stuck) {
          log.error(
              "%{public}s is loaded but launchd will not start it (%{public}s); booting it out and re-registering "
              "from this bundle",
              label, verdict.reason);
          const desktop::ProcessOutcome bootout = verbs.bootout(label);
          // A failed bootout is only logged; the re-registration is still tried, and its outcome
          // alone decides whether this agent failed.
          if (failed(bootout)) log.error("bootout %{public}s exited %d: %{public}s", label, bootout.status, bootout.text);
          failure = reRegister(label, verbs);
        }
      }
      if (failure) {
        out.lines.push_back(label + ": register failed: " + *failure);
        // Skipping the switch leaves both the count and the flag untouched, so a failed
        // registration alone ends in kAgentsNotConnected.
        continue;
      }
    }
    switch (verbs.status(label)) {
      case HandleStatus::notRegistered:
        out.lines.push_back(label + ": not registered");
        break;
      case HandleStatus::notFound:
        out.lines.push_back(label + ": agent plist not found in bundle");
        break;
      case HandleStatus::enabled: {
        const AgentVerdict verdict = verbs.verdict(label);
        if (verdict.state == AgentVerdict::State::running) {
          out.lines.push_back(label + ": running under systemd");
          ++running;
        } else if (verdict.state == AgentVerdict::State::notLoaded) {
          out.lines.push_back(label + ": registered but systemd is not running it");
        } else {
          log.error("%{public}s is still not startable after the automatic repair (%{public}s); this Mac needs the "
                    "Login Items toggle",
                    label, verdict.reason);
          out.lines.push_back(label + ": registered but systemd will not start it even after re-registering (" +
                              verdict.reason + ")");
          repair_failed = true;
        }
        break;
      }
    }
  }
  for (size_t i = 0; i < out.lines.size(); ++i) out.detail += (i ? "; " : "") + out.lines[i];
  // With two labels, two running gives kAgentsRunning; one running and one still stuck gives
  // kAgentsStuck; one running and one not loaded gives kAgentsNotConnected. An empty list compares
  // 0 with 0 and reads as running.
  out.status = running == labels.size() ? kAgentsRunning : repair_failed ? kAgentsStuck : kAgentsNotConnected;
  return out;
}

}  // namespace pelk::spine
