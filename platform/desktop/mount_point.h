// A drive's mount point, "<mount root>/<drive id>" (platform::mount_root: the person's own folder
// in the session's runtime folder), made by the program itself, with no administrator. Its form
// follows the mounting route: a folder (0700) for the kernel's SMB client to mount on, or, for the
// desktop's SMB client over FUSE, a symbolic link that each mount points at the share's folder
// (Mounter::mount). Only a drive id becomes a mount point (mountPointFor), so the point is one
// plain name directly inside the root, and every step works relative to the claimed root's
// descriptor without following a link.
//
// Thread-safety: no shared state; prepareMountPoint touches the file system and runs off the GUI
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::desktop {

struct MountPointPlan {
  std::string root;
  std::string mount_point;
  // The desktop route's form: the mount point is a link the mount points at the share's folder.
  bool link = false;
  bool operator==(const MountPointPlan&) const = default;
};

// root + "/" + the id, or none when the id is not a drive id.
std::optional<std::string> mountPointUnder(const std::string& root, std::string_view drive_id);
// The same under this process's mount root.
std::optional<std::string> mountPointFor(std::string_view drive_id);

// Makes the root ready (platform::claim_mount_root) and then the mount point: a folder is made
// when missing, and a link standing in its place (a form of the other route) replaced by one; a
// link needs nothing made, and an empty folder in its place is taken away for the mount to put
// the link there. Answers the failure's sentence, or none.
std::optional<std::string> prepareMountPoint(const MountPointPlan& plan);

}  // namespace pelk::desktop
