// One registration pass over a scripted service manager: what each agent's state leads to, which
// verbs run (the repair at most once per agent), the lines logged and the status summing it up.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app/spine/agents/agent_registration.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::spine {
namespace {

using desktop::ProcessOutcome;
using desktop::testing::LogCapture;
using State = AgentVerdict::State;

// Both tables lean on these labels being distinct, since each one keys its agent's entry in the
// scripted manager and begins its part of the detail text.
constexpr const char* D = kDaemonAgent;
constexpr const char* S = kSmbAgent;

// One agent as the scripted manager keeps it. A successful enable makes it enabled; each verdict
// asked takes the next of `verdicts` (the last one repeats).
struct Scripted {
  // The defaults describe an agent that needs nothing: enabled, running, and each tool call
  // succeeding. A case can therefore write {} for an agent it doesn't care about and give only
  // what differs.
  HandleStatus status = HandleStatus::enabled;
  std::deque<AgentVerdict> verdicts{AgentVerdict::running()};
  // The cases fill these by position, so the order of the three outcomes matters. The failed
  // bootout case has to spell out {0, ""} twice before its {5, "Unit not loaded."} lands in
  // bootout.
  ProcessOutcome enable{0, ""};
  ProcessOutcome disable{0, ""};
  ProcessOutcome bootout{0, ""};
};

struct Manager {
  std::map<std::string, Scripted> agents;
  std::vector<std::string> calls;

  // The lambdas hold this, so the manager must outlive the verbs made from it. Looking up a label
  // nobody set creates a default entry, which reads as enabled and running. Asking for a status or
  // a verdict leaves no trace in calls; only the three verbs that change something do.
  AgentVerbs verbs() {
    return {
        [this](const std::string& l) { return agents[l].status; },
        [this](const std::string& l) {
          calls.push_back("enable " + l);
          // Only a successful enable changes the status. After a failed one the agent still reads
          // as notRegistered, as it would with a real manager.
          if (agents[l].enable.status == 0) agents[l].status = HandleStatus::enabled;
          return agents[l].enable;
        },
        [this](const std::string& l) {
          // Disable is recorded and answered but leaves the status alone, so a repair shows up in
          // calls and not in the scripted state.
          calls.push_back("disable " + l);
          return agents[l].disable;
        },
        [this](const std::string& l) {
          calls.push_back("bootout " + l);
          return agents[l].bootout;
        },
        [this](const std::string& l) {
          auto& v = agents[l].verdicts;
          AgentVerdict out = v.front();
          // The last verdict is never popped. {notLoaded, running} answers notLoaded once and
          // running from then on, while {kStuck} stays stuck however often it is asked. The list
          // must hold at least one verdict for any agent that is asked; the cases that pass {} for
          // it are those whose register fails first.
          if (v.size() > 1) v.pop_front();
          return out;
        },
    };
  }
};

// The text given here must come back in parentheses in the detail and in both error lines of the
// stuck case.
const AgentVerdict kStuck = AgentVerdict::stuck("state = spawn failed");

struct Case {
  const char* what;
  Scripted daemon;
  Scripted smb;
  std::string detail;
  std::string status;
  std::vector<std::string> calls;
  // An empty list is a check of its own: the pass must then log nothing at all.
  std::vector<std::string> logged;  // parts of lines, each written exactly once
};

TEST(AgentRegistrationPass, EachStateEndsInItsLineAndTheStatus) {
  // The detail names the daemon first and the smb agent second, joined by "; ". This is the text
  // for both running, shared by the cases that end well, including those that needed a repair.
  const std::string run = std::string(D) + ": running under systemd; " + S + ": running under systemd";
  // The two repairs differ in their first step. An agent that is not loaded gets disable and
  // enable; a stuck one gets bootout before those two. In the failed bootout case the verdicts are
  // stuck, then running: exit 5 is logged, disable and enable still run, and the detail ends as if
  // nothing had gone wrong.
  const Case cases[] = {
      {"both running", {}, {}, run, kAgentsRunning, {}, {}},
      {"neither registered yet",
       {HandleStatus::notRegistered},
       {HandleStatus::notRegistered},
       run,
       kAgentsRunning,
       {"enable " + std::string(D), "enable " + std::string(S)},
       {}},
      {"enabled from a copy that went, running once re-registered",
       {HandleStatus::enabled, {AgentVerdict::notLoaded(), AgentVerdict::running()}},
       {},
       run,
       kAgentsRunning,
       {"disable " + std::string(D), "enable " + std::string(D)},
       {std::string(D) + " enabled but not loaded; re-registering from this bundle"}},
      {"still not loaded after the repair",
       {HandleStatus::enabled, {AgentVerdict::notLoaded()}},
       {},
       std::string(D) + ": registered but systemd is not running it; " + S + ": running under systemd",
       kAgentsNotConnected,
       {"disable " + std::string(D), "enable " + std::string(D)},
       {" enabled but not loaded; re-registering from this bundle"}},
      {"stuck before and after its one repair",
       {HandleStatus::enabled, {kStuck}},
       {},
       std::string(D) + ": registered but systemd will not start it even after re-registering (state = spawn failed); " +
           S + ": running under systemd",
       kAgentsStuck,
       {"bootout " + std::string(D), "disable " + std::string(D), "enable " + std::string(D)},
       {"error: " + std::string(D) +
            " is loaded but launchd will not start it (state = spawn failed); booting it out and re-registering from "
            "this bundle",
        "error: " + std::string(D) +
            " is still not startable after the automatic repair (state = spawn failed); this Mac needs the Login Items "
            "toggle"}},
      {"a failed bootout is logged and the repair still runs",
       {HandleStatus::enabled, {kStuck, AgentVerdict::running()}, {0, ""}, {0, ""}, {5, "Unit not loaded."}},
       {},
       run,
       kAgentsRunning,
       {"bootout " + std::string(D), "disable " + std::string(D), "enable " + std::string(D)},
       {"error: bootout " + std::string(D) + " exited 5: Unit not loaded."}},
      {"no unit file in this copy: nothing is registered",
       {},
       {HandleStatus::notFound},
       std::string(D) + ": running under systemd; " + S + ": agent plist not found in bundle",
       kAgentsNotConnected,
       {},
       {}},
      {"a register that fails ends that agent's steps, the next goes on",
       {HandleStatus::notRegistered, {}, {1, "Unit file /u/pelkos-daemon.service does not exist."}},
       {HandleStatus::notRegistered},
       std::string(D) + ": register failed: Unit file /u/pelkos-daemon.service does not exist.; " + S +
           ": running under systemd",
       kAgentsNotConnected,
       {"enable " + std::string(D), "enable " + std::string(S)},
       {}},
      {"a failure without words says how the tool exited",
       {HandleStatus::notRegistered, {}, {-1, ""}},
       {},
       std::string(D) + ": register failed: exited -1; " + S + ": running under systemd",
       kAgentsNotConnected,
       {"enable " + std::string(D)},
       {}},
      {"an unregister that fails during the repair",
       {HandleStatus::enabled, {AgentVerdict::notLoaded()}, {0, ""}, {1, "Unit pelkos-daemon.service does not exist."}},
       {},
       std::string(D) + ": register failed: Unit pelkos-daemon.service does not exist.; " + S + ": running under systemd",
       kAgentsNotConnected,
       {"disable " + std::string(D)},
       {" enabled but not loaded; re-registering from this bundle"}},
      {"stuck wins over another agent's missing unit",
       {HandleStatus::enabled, {kStuck}},
       {HandleStatus::notFound},
       std::string(D) + ": registered but systemd will not start it even after re-registering (state = spawn failed); " +
           S + ": agent plist not found in bundle",
       kAgentsStuck,
       {"bootout " + std::string(D), "disable " + std::string(D), "enable " + std::string(D)},
       {" is loaded but launchd will not start it", " is still not startable after the automatic repair"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Manager m;
    m.agents[D] = c.daemon;
    m.agents[S] = c.smb;
    // The capture has to exist before the pass starts, or lines logged early would be missed.
    LogCapture log;
    const AgentRegistration r = registerAgents(suiteAgents(), m.verbs(), desktop::appLogger("host"));
    EXPECT_EQ(r.detail, c.detail);
    EXPECT_EQ(r.status, c.status);
    // Comparing the whole list checks order and number as well, so a second repair of the same
    // agent would fail here as extra calls.
    EXPECT_EQ(m.calls, c.calls);
    // Exactly one match is asked for, so a line logged twice fails just like a missing one.
    for (const auto& part : c.logged) EXPECT_EQ(log.matching(part).size(), 1u) << part;
    if (c.logged.empty()) {
      EXPECT_EQ(log.lines(), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace pelk::spine
