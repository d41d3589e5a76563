// The swap's agents over the session's service manager (systemctl --user, or our supervisor): the
// stop is the agent's unregistration, "still running" and "running" read the unit's ActiveState
// (a unit that is merely known to the manager, stopped, is gone for the swap), the load registers
// an agent that is not enabled. The eject hold is the in-process eject approval, given as two
// calls.
// Thread-safety: the manager's calls run the tool and may be made from any thread; the hold's
// calls are made on the GUI thread.
#pragma once

#include <functional>
#include <string>

#include "app/spine/agents/agent_control.h"
#include "app/updates/swap_stages.h"

namespace pelk::app::updates {

// How the manager's answer to a stop reads: status 3 when it has no such unit (or, for our
// supervisor, when none runs this session, so nothing of ours runs under it either).
desktop::ProcessOutcome asBootout(const desktop::ProcessOutcome& unregistered);

class ManagerAgents final : public SwapAgents {
 public:
  ManagerAgents(spine::AgentManager manager, std::function<void()> dropHold, std::function<void()> takeHold)
      : manager_(std::move(manager)), drop_(std::move(dropHold)), take_(std::move(takeHold)) {}

  desktop::ProcessOutcome bootOut(const std::string& label) override;
  bool stillRunning(const std::string& label) override;
  bool running(const std::string& label) override;
  void load(const std::string& label) override;
  void dropEjectHold() override {
    if (drop_) drop_();
  }
  void takeEjectHold() override {
    if (take_) take_();
  }

 private:
  // The unit's ActiveState, none when the manager cannot be asked.
  std::optional<std::string> activeState(const std::string& label) const;

  spine::AgentManager manager_;
  std::function<void()> drop_;
  std::function<void()> take_;
};

}  // namespace pelk::app::updates
