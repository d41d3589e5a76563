/*
 * Turns the service manager's command results into the answers the swap needs about an agent.
 */
#include "app/updates/manager_agents.h"

namespace pelk::app::updates {

desktop::ProcessOutcome asBootout(const desktop::ProcessOutcome& unregistered) {
  if (unregistered.status == 0) return unregistered;
  // Nothing left to stop is told apart from a real failure: status 1 with "not loaded" becomes 3,
  // while status 1 with other text stays 1.
  for (const char* gone : {"does not exist", "not loaded", "not found", "pelkos-supervisor is not running"}) {
    if (unregistered.text.find(gone) != std::string::npos) return {3, unregistered.text};
  }
  return unregistered;
}

desktop::ProcessOutcome ManagerAgents::bootOut(const std::string& label) {
  return asBootout(spine::unregisterAgent(manager_, label));
}

std::optional<std::string> ManagerAgents::activeState(const std::string& label) const {
  std::vector<std::string> args = manager_.prefix;
  for (const char* a : {"show", "-p", "ActiveState", "--value"}) args.emplace_back(a);
  args.push_back(spine::unitOfAgent(label).value_or(label));
  const auto run = spine::runWithOutput(manager_.tool, args);
  // Our supervisor, not running, runs nothing of ours.
  if (run.status != 0 && manager_.tool.find("pelkos-supervisor") != std::string::npos) return "inactive";
  if (run.status != 0) return std::nullopt;
  return run.out;
}

bool ManagerAgents::stillRunning(const std::string& label) {
  const auto state = activeState(label);
  // An unanswered query counts as still running here but as not running in running(), so doubt
  // never passes for a finished stop or start. "activating" falls between the two in the same way.
  return !state || (*state != "inactive" && *state != "failed");
}

bool ManagerAgents::running(const std::string& label) {
  const auto state = activeState(label);
  return state && (*state == "active" || *state == "reloading");
}

void ManagerAgents::load(const std::string& label) {
  // An enabled agent is left as it is. The result of registering is dropped, so success has to be
  // read through running().
  if (spine::handleStatus(manager_, label) == spine::HandleStatus::enabled) return;
  (void)spine::registerAgent(manager_, label);
}

}  // namespace pelk::app::updates
