#include "app/spine/mounting/adapter_restart.h"

namespace pelk::mounting {

std::function<AdapterRestart(uid_t)> restartAdapterThrough(spine::AgentManager manager) {
  return [manager = std::move(manager)](uid_t) {
    // The manager acts in the person's own session, so the user id names nothing more.
    const desktop::ProcessOutcome out = desktop::runProcess(manager.tool, spine::kickstartArguments(manager, spine::kSmbAgent));
    const size_t slash = manager.tool.rfind('/');
    return AdapterRestart{out.status, out.text, slash == std::string::npos ? manager.tool : manager.tool.substr(slash + 1)};
  };
}

}  // namespace pelk::mounting
