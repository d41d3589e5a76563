#include "daemon/core/durability/snapshot/check_empty.h"

#include <sys/stat.h>

#include <cerrno>

#include "daemon/core/durability/snapshot/names.h"

namespace pelk::snapshot {
namespace {

// Anything but a plain "not there" means something may be there: refuse rather than guess.
bool present(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  return errno != ENOENT;
}

}  // namespace

SnapshotResult<void> check_empty(const std::string& index_path) {
  if (present(index_path)) return Err(SnapshotError::not_empty(index_path));
  for (const char* suffix : kCompanionSuffixes) {
    std::string companion = sidecar(index_path, suffix);
    if (present(companion)) return Err(SnapshotError::not_empty(companion));
  }
  return {};
}

}  // namespace pelk::snapshot
