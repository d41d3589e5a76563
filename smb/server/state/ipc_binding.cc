// The IPC$ binding over this server: its pipe lists the server's shares as they are when asked.
#include "smb/server/ipc/ipc_backend.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {

std::shared_ptr<ShareBindings> ShareBindings::ipc(const std::shared_ptr<ServerState>& state) {
  // Held weakly, so a tree on IPC$ does not keep the server's state alive.
  srvsvc::ShareLister shares = [weak = std::weak_ptr<ServerState>(state)] {
    std::vector<srvsvc::ShareEntry> entries;
    const auto server = weak.lock();
    if (!server) return entries;
    for (const auto& binding : server->shares.all()) {
      if (!binding->is_pipe) entries.push_back({binding->name, ""});
    }
    return entries;
  };
  return make(std::string(kIpcShareName), std::make_shared<IpcBackend>(std::move(shares)), ShareAccess::Public, {},
              true);
}

}  // namespace pelk::smb
