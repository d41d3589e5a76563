// IpcBackend: the backend of the IPC$ share. The only thing that opens on it is the share-list
// pipe "srvsvc" (the last component of the path, ASCII case ignored); any other name, and the
// share's root, answer NotSupported, as do deleting and renaming, since it holds no files.
// Thread-safety: stateless but for the share lister, which each pipe opened shares.
#pragma once

#include <memory>

#include "smb/protocol/rpc/process.h"
#include "smb/server/backend/share_backend.h"

namespace pelk::smb {

class IpcBackend final : public ShareBackend {
 public:
  explicit IpcBackend(srvsvc::ShareLister shares) : shares_(std::move(shares)) {}

  SmbTask<std::unique_ptr<Handle>> open(SmbPath path, OpenOptions options) override;
  SmbTask<void> unlink(SmbPath path) override;
  SmbTask<void> rename(SmbPath from, SmbPath to, bool replace_if_exists) override;
  uint32_t capabilities() const override { return 0; }

 private:
  srvsvc::ShareLister shares_;
};

}  // namespace pelk::smb
