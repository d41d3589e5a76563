/*
 * Turns a drive id into a path directly under a mount root and readies that path for mounting. The
 * path functions only build text; prepareMountPoint does the disk work in a fixed order: check the
 * plan's text, claim the root, open it without following links, then inspect and change the entry
 * relative to that descriptor. A returned string is a failure sentence, and nullopt means ready.
 */
#include "platform/desktop/mount_point.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/drive_id.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace pelk::desktop {

std::optional<std::string> mountPointUnder(const std::string& root, std::string_view drive_id) {
  if (!platform::valid_drive_id(drive_id)) return std::nullopt;
  return platform::join(root, drive_id);
}

std::optional<std::string> mountPointFor(std::string_view drive_id) {
  return mountPointUnder(platform::mount_root(), drive_id);
}

std::optional<std::string> prepareMountPoint(const MountPointPlan& plan) {
  const std::string name = platform::last_component(plan.mount_point);
  if (platform::folder_of(plan.mount_point) != plan.root || !platform::is_one_path_component(name)) {
    return plan.mount_point + " is not a mount point of " + plan.root;
  }
  auto claimed = platform::claim_mount_root(plan.root);
  if (!claimed.ok()) return claimed.error().text;
  auto root = platform::open_nofollow(plan.root, O_RDONLY | O_DIRECTORY);
  if (!root.ok()) return root.error().text;
  const int at = root->get();
  auto failed = [&](const char* what) {
    return std::string(what) + " " + plan.mount_point + ": " + std::strerror(errno);
  };

  struct stat st {};
  const bool there = ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  // A missing entry is the normal first-time case; another errno means the entry's state is
  // unknown, so nothing is changed.
  if (!there && errno != ENOENT) return failed("stat");
  if (plan.link) {
    if (!there || S_ISLNK(st.st_mode)) return std::nullopt;
    // AT_REMOVEDIR removes only an empty folder, so one holding files falls through to the refusal
    // with its contents kept.
    if (S_ISDIR(st.st_mode) && ::unlinkat(at, name.c_str(), AT_REMOVEDIR) == 0) return std::nullopt;
    return plan.mount_point + " is in the way of the drive's mount point; move it somewhere else and mount again";
  }
  if (there && S_ISDIR(st.st_mode)) {
    if (st.st_uid != ::geteuid()) return plan.mount_point + " belongs to another user; refusing to mount on it";
    return std::nullopt;
  }
  // Without flags unlinkat removes the link itself, not its target; a link left here would make
  // mkdirat fail with EEXIST.
  if (there && S_ISLNK(st.st_mode) && ::unlinkat(at, name.c_str(), 0) != 0) return failed("unlink");
  if (there && !S_ISLNK(st.st_mode)) {
    return plan.mount_point + " is in the way of the drive's mount point; move it somewhere else and mount again";
  }
  if (::mkdirat(at, name.c_str(), 0700) != 0) return failed("mkdir");
  return std::nullopt;
}

}  // namespace pelk::desktop
