#include "smb/adapter/scratch/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace pelk::smb::adapter {

namespace {

constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

}  // namespace

IoResult<platform::Fd> open_private(const std::string& path, int flags) {
  PELK_ASSIGN(platform::Fd fd, platform::open_nofollow(path, flags, kFileMode));
  if (::fchmod(fd.get(), kFileMode) != 0) return Err(IoError::last("chmod " + path));
  return fd;
}

IoResult<void> write_private(const std::string& path, std::string_view text) {
  PELK_ASSIGN(platform::Fd fd, open_private(path, O_WRONLY | O_CREAT | O_TRUNC));
  return platform::write_all(fd.get(), text, path);
}

IoResult<void> make_private_folders(const std::string& path) {
  if (path.empty()) return Err(IoError{EINVAL, "an empty path names no folder"});
  // Each folder made here is set to 0700 through its descriptor: mkdir's mode passes the mask.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string at = path.substr(0, end);
    const bool leaf = end == std::string::npos;
    if (::mkdir(at.c_str(), kFolderMode) != 0) {
      if (errno != EEXIST) return Err(IoError::last("mkdir " + at));
      if (!leaf) continue;
    }
    PELK_ASSIGN(platform::Fd fd, platform::open_nofollow(at, O_RDONLY | O_DIRECTORY));
    if (::fchmod(fd.get(), kFolderMode) != 0) return Err(IoError::last("chmod " + at));
    if (leaf) return {};
  }
}

}  // namespace pelk::smb::adapter
