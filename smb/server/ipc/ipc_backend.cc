/*
 * Turns an open on the share into a fresh SrvsvcPipeHandle holding the backend's share lister, and
 * answers NotSupported to everything else.
 */
#include "smb/server/ipc/ipc_backend.h"

#include "smb/protocol/ascii_case.h"
#include "smb/server/ipc/srvsvc_pipe_handle.h"

namespace pelk::smb {

SmbTask<std::unique_ptr<Handle>> IpcBackend::open(SmbPath path, OpenOptions) {
  // The empty test must come first, since back() on an empty list is undefined.
  if (path.components.empty() || !equals_ignoring_ascii_case(path.components.back(), kSrvsvcPipeName))
    co_return Err(SmbError(SmbError::NotSupported));
  co_return std::unique_ptr<Handle>(std::make_unique<SrvsvcPipeHandle>(shares_));
}

SmbTask<void> IpcBackend::unlink(SmbPath) { co_return Err(SmbError(SmbError::NotSupported)); }

SmbTask<void> IpcBackend::rename(SmbPath, SmbPath, bool) {
  co_return Err(SmbError(SmbError::NotSupported));
}

}  // namespace pelk::smb
