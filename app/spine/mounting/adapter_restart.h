// The SMB server's agent through the session's service manager, for the mounts: the eject's
// restart of a silent server (the kickstart verb; no token is checked here: it runs only inside an
// eject that already spent its own), and why the server is down when a mount finds it not serving.
// Thread-safety: the answered functions block on the manager's tool; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <functional>

#include "app/spine/agents/agent_control.h"
#include "app/spine/mounting/smb_mount.h"

namespace pelk::mounting {

// For MountServices::restartAdapter; the tool's last path component names it in the log.
std::function<AdapterRestart(uid_t)> restartAdapterThrough(spine::AgentManager manager);

// What follows "Error: " on the last line of the SMB server's log that begins so (its start-up's
// failure, the text unquoted: "bind 127.0.0.1:14459: Address already in use"); none without one.
std::optional<std::string> lastStartFailure(std::string_view log);

// For MountServices::serverDown: none while the agent runs or is about to start again, or when the
// manager does not know it; once it is down, the server's last start-up failure in `adapter_log`,
// else the manager's reasons.
std::function<std::optional<std::string>()> serverDownThrough(spine::AgentManager manager, std::string adapter_log);

}  // namespace pelk::mounting
