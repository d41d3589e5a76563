/*
 * Makes or checks the scratch root, with a strictness that depends on the kind of root chosen. A
 * predictable root must be newly made or pass private_folder_problem, a root marked ours is
 * narrowed if needed, and the remaining kind keeps the mode it has. Resolving the path comes last,
 * because realpath needs the folder to exist.
 */
#include "smb/adapter/startup/scratch_root.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/io_error.h"

namespace pelk::smb::adapter {
namespace {

constexpr mode_t kPrivateFolder = 0700;

Result<std::string, std::string> canonical(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return Err(IoError::last("resolve " + path).text);
  return std::string(resolved);
}

Result<void, std::string> make_predictable(const std::string& path) {
  // Lets mkdir itself decide whether the folder is new, which leaves no gap between a check and
  // the making. It does not follow a link at the final name but fails with EEXIST, so links and
  // plain files also end up in the check below.
  if (::mkdir(path.c_str(), kPrivateFolder) == 0) {
    // The mask may have taken bits mkdir was given; none it left may be wider than 0700 anyway,
    // but the folder must not be narrower than what we need either.
    auto fd = platform::open_nofollow(path, O_RDONLY | O_DIRECTORY);
    if (!fd.ok()) return Err(fd.error().text);
    // A mask of 0277, for example, would leave the new folder at 0500; this brings it back to 0700
    // through the descriptor, not through the name again.
    if (::fchmod(fd->get(), kPrivateFolder) != 0) return Err(IoError::last("chmod " + path).text);
    return {};
  }
  if (errno != EEXIST) return Err(IoError::last("mkdir " + path).text);
  if (std::optional<std::string> problem = private_folder_problem(path)) {
    return Err(fmt::format("the scratch root {} is not ours alone ({}); nothing was written there", path, *problem));
  }
  return {};
}

}  // namespace

// Uses lstat, so a link is seen as a link. The first problem found is the one reported: another
// user's folder is named by its owner even when its mode is open too.
std::optional<std::string> private_folder_problem(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return fmt::format("it cannot be examined: {}", std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return std::string("it is a link");
  if (!S_ISDIR(st.st_mode)) return std::string("it is not a folder");
  if (st.st_uid != ::geteuid()) return fmt::format("it belongs to user {}", st.st_uid);
  // 0750 & 077 is 050, so a folder that its group can only read is already refused; 0700 gives 0.
  if ((st.st_mode & 077) != 0) return fmt::format("its mode 0{:o} lets others in", st.st_mode & 0777);
  return std::nullopt;
}

Result<std::string, std::string> prepare_scratch_root(const ScratchChoice& choice) {
  if (choice.predictable) {
    PELK_TRY(make_predictable(choice.path));
  } else if (auto made = platform::make_private_folder(choice.path); !made.ok()) {
    return Err(std::move(made).error().text);
  } else if (choice.ours) {
    auto fd = platform::open_nofollow(choice.path, O_RDONLY | O_DIRECTORY);
    if (!fd.ok()) return Err(fd.error().text);
    // A stage folder found at 0755 becomes 0700 here.
    if (auto narrowed = platform::narrow_mode(fd->get(), kPrivateFolder, choice.path); !narrowed.ok()) {
      return Err(std::move(narrowed).error().text);
    }
  }
  return canonical(choice.path);
}

}  // namespace pelk::smb::adapter
