// IpcBackend: the backend of the IPC$ share. The share-enumeration pipe is not served yet, so every
// open answers NotSupported, which is also the pipe's answer for any other name; the share holds
// no files, so deleting and renaming answer the same.
//
// Thread-safety: stateless but for the server it belongs to (held weakly, so a tree on IPC$ does not
// keep the server's state alive).
#pragma once

#include <memory>

#include "smb/server/backend/share_backend.h"

namespace pelk::smb {

struct ServerState;

class IpcBackend final : public ShareBackend {
 public:
  explicit IpcBackend(std::weak_ptr<ServerState> state) : state_(std::move(state)) {}

  SmbTask<std::unique_ptr<Handle>> open(SmbPath path, OpenOptions options) override;
  SmbTask<void> unlink(SmbPath path) override;
  SmbTask<void> rename(SmbPath from, SmbPath to, bool replace_if_exists) override;
  uint32_t capabilities() const override { return 0; }

 private:
  std::weak_ptr<ServerState> state_;
};

}  // namespace pelk::smb
