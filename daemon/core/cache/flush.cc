#include "daemon/core/cache/flush.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "platform/log.h"

namespace pelk::cache {
namespace {

// One flush call, retried while a signal interrupts it; its error names the call and the path.
IoResult<void> retried(int (*flush)(int), const char* what, int fd, std::string_view path) {
  int rc;
  do {
    rc = flush(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Err(IoError::last(what + std::string(path)));
  return {};
}

}  // namespace

IoResult<void> flush_to_platter(int fd, std::string_view path) {
  // On this platform the full flush is fsync itself; a file system that refuses it is told apart
  // by the same errors the device-cache flush would give.
  auto full = platform::full_flush(fd, path);
  if (full.ok()) return {};
  int e = full.error().code;
  if (e != EINVAL && e != ENOTTY && e != ENOTSUP && e != EOPNOTSUPP) return full;
  std::string name = platform::last_component(path);
  if (name.empty()) name = std::string(path);
  log_line("pelkos-core: " + name + " is on a filesystem without F_FULLFSYNC (" + full.error().text +
           "); fell back to plain fsync, which does not flush the drive's own cache, so a power cut can still "
           "lose this write");
  return push_to_drive(fd, path);
}

IoResult<void> push_to_drive(int fd, std::string_view path) { return retried(::fsync, "fsync ", fd, path); }

IoResult<void> push_data_to_drive(int fd, std::string_view path) {
  return retried(::fdatasync, "fdatasync ", fd, path);
}

}  // namespace pelk::cache
