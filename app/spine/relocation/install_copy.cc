/*
 * Places a copy of the program either by one rename or by copying, checking and renaming, and then
 * decides what becomes of the copy it came from. installCopy picks the way from the volumes and
 * the source folder's write access, and reports it as a Placed value. Both ways run the signature
 * check before renameExclusive, so a copy that fails it is not renamed into place. trashSourceCopy
 * runs only after a copied install has succeeded; its failure changes the reported case, not the
 * result.
 */
#include "app/spine/relocation/install_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/desktop/app_log.h"
#include "platform/files.h"

namespace pelk::spine::AppMove {
namespace {

namespace fs = std::filesystem;

desktop::AppLogger hostLog() { return desktop::appLogger("host"); }

std::string parentOf(const std::string& path) { return platform::folder_of(standardizedPath(path)); }

IoError ioErrorOf(const std::string& what, const std::error_code& ec) {
  return IoError{ec.value(), what + ": " + ec.message()};
}

// The copy's files as they are: links stay links, modes are kept.
Result<void, MoveError> copyTree(const std::string& from, const std::string& to) {
  std::error_code ec;
  // A failure part way leaves the files copied so far under `to`; installCopy removes them.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) return Err(MoveError(ioErrorOf("copy " + from + " to " + to, ec)));
  return {};
}

}  // namespace

bool canTrashSource(const std::string& source, const std::string& home) {
  const std::string path = standardizedPath(source);
  // The added "/" keeps out neighbours that share a prefix: with home "/home/a", "/home/ab/pelk"
  // does not match, and neither does the home folder itself.
  if (!path.starts_with(standardizedPath(home) + "/")) return false;
  // Moving a folder away changes its parent, so the parent's write access counts, not the copy's
  // own.
  return ::access(parentOf(path).c_str(), W_OK) == 0;
}

bool trashSourceCopy(const std::string& source, const std::string& installed, const std::string& home,
                     const Trash& trash) {
  if (!canTrashSource(source, home)) {
    hostLog().log(
        "installed %{public}s; left the copy it came from at %{public}s (not in this account's home, or its folder is "
        "read-only)",
        installed, source);
    return false;
  }
  auto trashed = trash(source);
  if (!trashed.ok()) {
    hostLog().error(
        "installed %{public}s, but could not move the copy it came from at %{public}s to the Trash: %{public}s; that "
        "copy may still answer pelkdrive:// until it is deleted",
        installed, source, trashed.error());
    return false;
  }
  hostLog().log("installed %{public}s; the copy it came from at %{public}s is in the Trash", installed, source);
  return true;
}

Result<Installed, MoveError> installCopy(const std::string& source, const std::string& destination,
                                         const InstallCalls& calls) {
  struct stat st {};
  // lstat sees a link itself, so even a link that points nowhere counts as occupying the
  // destination.
  if (::lstat(destination.c_str(), &st) == 0) return Err(MoveError(Failure::alreadyThere(destination)));
  const std::string folder = parentOf(destination);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Err(MoveError(ioErrorOf("create " + folder, ec)));

  Placed placed = Placed::moved;
  const auto sourceVolume = volumeIdentifier(source);
  const auto folderVolume = volumeIdentifier(folder);
  // A rename cannot cross volumes and takes the entry out of the source's folder, so both
  // conditions are needed. An unknown volume identifier leads to the copying way.
  if (::access(parentOf(source).c_str(), W_OK) == 0 && sourceVolume && folderVolume && *sourceVolume == *folderVolume) {
    if (auto problem = calls.check(source)) return Err(MoveError(Failure::notGenuine(*problem)));
    auto moved = renameExclusive(source, destination, *calls.rename);
    if (!moved.ok()) return Err(std::move(moved.error()));
  } else {
    const std::string temporary = temporaryCopyPath(destination);
    // The three steps sit in one lambda so that a failure in any of them reaches the single
    // cleanup below.
    auto copied = [&]() -> Result<void, MoveError> {
      auto made = copyTree(source, temporary);
      if (!made.ok()) return made;
      // The temporary is checked, not the source, so the judged files are the ones renamed into
      // place.
      if (auto problem = calls.check(temporary)) return Err(MoveError(Failure::notGenuine(*problem)));
      return renameExclusive(temporary, destination, *calls.rename);
    }();
    if (!copied.ok()) {
      // A cleanup error is dropped so that the caller still gets the failure that stopped the
      // install.
      std::error_code ignored;
      fs::remove_all(temporary, ignored);
      return Err(std::move(copied.error()));
    }
    placed =
        trashSourceCopy(source, destination, calls.home, calls.trash) ? Placed::copiedOriginalRemoved : Placed::copied;
  }
  hostLog().log("%{public}s -> %{public}s: %{public}s", source, destination, placedName(placed));
  return Installed{destination, placed};
}

}  // namespace pelk::spine::AppMove
