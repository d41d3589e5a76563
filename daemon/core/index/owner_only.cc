#include "daemon/core/index/owner_only.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "daemon/core/sealing/private/private.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::index {
namespace {

// Narrows one file through an O_PATH descriptor. An ordinary descriptor would not do: closing any
// descriptor of a file drops every POSIX lock this process holds on it, and SQLite's connections
// keep theirs on the index and its -shm for as long as they are open. With those locks gone,
// another process opening the index takes itself for the first, resets the -shm under this
// process's mapping of it, and this process dies of SIGBUS. An O_PATH descriptor holds no lock
// and its close drops none.
std::optional<private_files::Widened> narrow_without_locks(const std::string& path) {
  int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  platform::Fd owned(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) == 0) return std::nullopt;
  private_files::Widened w;
  w.mode = st.st_mode & 0777;
  struct timespec now {};
  if (::clock_gettime(CLOCK_REALTIME, &now) == 0 && now.tv_sec >= st.st_mtim.tv_sec) {
    w.age = static_cast<uint64_t>(now.tv_sec - st.st_mtim.tv_sec);
  }
  // Only the owner's own files are changed, as for every other private file. The change goes
  // through the descriptor's own entry, so a name swapped meanwhile is not followed.
  if (st.st_uid == ::geteuid()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    w.narrowed = ::chmod(self.c_str(), private_files::kOwnerOnly) == 0;
  }
  return w;
}

}  // namespace

void keep_owner_only(const std::string& index_path) {
  if (index_path.empty() || index_path == ":memory:" || index_path.starts_with("file:")) return;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string path = index_path + suffix;
    if (auto widened = narrow_without_locks(path)) {
      log_line("pelkos-core: " + private_files::widened_line(path, "this Mac's plaintext index of a drive: every name "
                                                                   "and path in it", *widened));
    }
  }
}

}  // namespace pelk::index
