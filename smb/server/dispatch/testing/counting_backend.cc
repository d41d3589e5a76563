/*
 * Counts each open, unlink and rename before refusing it with NotSupported, so refused calls show
 * in the same total as the tree and request notices.
 */
#include "smb/server/dispatch/testing/counting_backend.h"

namespace pelk::smb::testing {

SmbTask<std::unique_ptr<Handle>> CountingBackend::open(SmbPath, OpenOptions) {
  ++calls_;
  co_return Err(SmbError(SmbError::NotSupported));
}

SmbTask<void> CountingBackend::unlink(SmbPath) {
  ++calls_;
  co_return Err(SmbError(SmbError::NotSupported));
}

SmbTask<void> CountingBackend::rename(SmbPath, SmbPath, bool) {
  ++calls_;
  co_return Err(SmbError(SmbError::NotSupported));
}

}  // namespace pelk::smb::testing
