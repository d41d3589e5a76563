/*
 * Gives a finished staged copy its final name without replacing an existing file. The order
 * matters: the staged data is flushed before the link makes it reachable as target, and the root
 * folder is flushed afterwards so that the new name lasts too.
 */
#include "daemon/core/durability/snapshot/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "daemon/core/durability/snapshot/check_empty.h"
#include "daemon/core/durability/snapshot/names.h"
#include "platform/files.h"

namespace pelk::snapshot {

SnapshotResult<void> install(const std::string& staged, const std::string& target, const std::string& root) {
  for (const char* suffix : kCompanionSuffixes) {
    struct stat st {};
    if (::lstat(sidecar(staged, suffix).c_str(), &st) == 0)
      return Err(SnapshotError::corrupt(std::string("the candidate left a ") + suffix +
                                        " file behind; not installing a copy that may be incomplete"));
  }
  {
    auto fd = platform::open_nofollow(staged, O_RDONLY);
    if (!fd) return Err(SnapshotError::io(fd.error()));
    if (auto f = platform::full_flush(fd->get(), staged); !f) return Err(SnapshotError::io(f.error()));
  }
  PELK_TRY(check_empty(target));
  // link fails with EEXIST if target appeared after check_empty, where rename would overwrite it.
  // The staged name stays in place.
  if (::link(staged.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return Err(SnapshotError::not_empty(target));
    return Err(SnapshotError::io(IoError::last("linking " + staged + " to " + target)));
  }
  if (auto f = platform::flush_folder(root); !f) return Err(SnapshotError::io(f.error()));
  return {};
}

}  // namespace pelk::snapshot
