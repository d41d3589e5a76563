#include "smb/adapter/service/narrow.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files.h"

namespace pelk::smb::adapter {

std::optional<mode_t> narrow(const std::string& path) {
  // O_NONBLOCK: a FIFO in the file's place must not hold start-up.
  auto fd = platform::open_nofollow(path, O_RDONLY | O_NONBLOCK);
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return std::nullopt;
  if ((st.st_mode & 0077) == 0) return std::nullopt;
  (void)::fchmod(fd->get(), 0600);
  return st.st_mode & 0777;
}

}  // namespace pelk::smb::adapter
