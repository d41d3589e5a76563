/*
 * Answers every open, unlink and rename with NotSupported whatever the arguments, and makes the
 * binding that serves this backend as the public IPC$ pipe share, with an empty user list.
 */
#include "smb/server/state/ipc_backend.h"

#include "smb/server/state/server_state.h"

namespace pelk::smb {

SmbTask<std::unique_ptr<Handle>> IpcBackend::open(SmbPath, OpenOptions) {
  co_return Err(SmbError(SmbError::NotSupported));
}

SmbTask<void> IpcBackend::unlink(SmbPath) { co_return Err(SmbError(SmbError::NotSupported)); }

SmbTask<void> IpcBackend::rename(SmbPath, SmbPath, bool) {
  co_return Err(SmbError(SmbError::NotSupported));
}

std::shared_ptr<ShareBindings> ShareBindings::ipc(const std::shared_ptr<ServerState>& state) {
  return make(std::string(kIpcShareName), std::make_shared<IpcBackend>(state), ShareAccess::Public, {},
              true);
}

}  // namespace pelk::smb
