// The eject's restart of a silent SMB server: the kickstart verb for the SMB server's agent
// through the session's service manager. No token is checked here: it runs only inside an eject
// that already spent its own.
// Thread-safety: the answered function blocks on the manager's tool; any thread.
#pragma once

#include <functional>

#include "app/spine/agents/agent_control.h"
#include "app/spine/mounting/smb_mount.h"

namespace pelk::mounting {

// For MountServices::restartAdapter; the tool's last path component names it in the log.
std::function<AdapterRestart(uid_t)> restartAdapterThrough(spine::AgentManager manager);

}  // namespace pelk::mounting
