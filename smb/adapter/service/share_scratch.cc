/*
 * Picks the share's folder, makes the missing folders of its path from the top down, then narrows
 * a drive's folder that was already there; the first failed step ends the call, and folders made
 * before it stay.
 */
#include "smb/adapter/service/share_scratch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"
#include "smb/adapter/recovery/drive_folder.h"

namespace pelk::smb::adapter {
namespace {

constexpr mode_t kFolderMode = 0700;

IoResult<void> set_private(const std::string& folder) {
  PELK_ASSIGN(platform::Fd fd, platform::open_nofollow(folder, O_RDONLY | O_DIRECTORY));
  if (::fchmod(fd.get(), kFolderMode) != 0) return Err(IoError::last("chmod " + folder));
  return {};
}

// Makes every missing folder of the path, each 0700; answers whether the last one was made here.
IoResult<bool> make_missing(const std::string& path) {
  if (path.empty()) return Err(IoError{EINVAL, "an empty path names no folder"});
  bool made = false;
  // Starting at 1 skips the leading slash: "/a/b" is tried as "/a", then as "/a/b".
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string at = path.substr(0, end);
    made = false;
    if (::mkdir(at.c_str(), kFolderMode) == 0) {
      made = true;
      // The umask cuts mkdir's mode but not fchmod's.
      PELK_TRY(set_private(at));
    } else if (errno != EEXIST) {
      return Err(IoError::last("mkdir " + at));
    }
    if (end == std::string::npos) break;
  }
  // EEXIST also comes for a plain file, so the type is checked here.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Err(IoError::last("stat " + path));
  if (!S_ISDIR(st.st_mode)) return Err(IoError{ENOTDIR, path + " is not a folder"});
  return made;
}

}  // namespace

IoResult<std::string> make_share_scratch(const std::string& scratch_root, const std::optional<std::string>& drive_id) {
  const std::string folder = drive_id ? drive_folder(scratch_root, *drive_id) : scratch_root;
  PELK_ASSIGN(const bool made, make_missing(folder));
  if (drive_id && !made) PELK_TRY(set_private(folder));
  return folder;
}

}  // namespace pelk::smb::adapter
