// A drive's mount point, "/Volumes/pelk/<drive id>", and the one administrator step that makes it.
// "/Volumes" is 0755; "/Volumes/pelk" belongs to root:root, 0555, so nobody but an administrator
// changes what it holds; the mount point belongs to the person. Its form follows the mounting
// route: a folder (0555) for the kernel's SMB client to mount on, or, for the desktop's SMB client
// over FUSE, a symbolic link to a link of the person's own (in the runtime folder) that each mount
// points at the share's folder, so the administrator is asked once per drive and never again.
// The step is a fixed shell script; every value reaches it only as a positional argument
// ("pkexec /bin/sh -c SCRIPT pelk-mountpoint M UID [LINK]", the same without pkexec as root), and
// the script refuses a mount point that is not one plain name under "/Volumes/pelk".
// Callers refuse anything but a drive id before it becomes a mount point (mountPointFor).
//
// Thread-safety: no shared state; prepareMountPoint blocks for as long as the administrator's
// password dialog stays open and is run off the GUI thread.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/process_run.h"

namespace pelk::desktop {

struct MountPointPlan {
  std::string mount_point;
  // Empty: a folder. Else the mount point is a symbolic link to this path.
  std::string link;
  bool operator==(const MountPointPlan&) const = default;
};

// "/Volumes/pelk/" + the id, or none when the id is not a drive id.
std::optional<std::string> mountPointFor(std::string_view drive_id);

// The administrator step's script: $1 the mount point, $2 the person's numeric user id, $3 the
// link the mount point names, or none for a folder.
std::string_view mountPointScript();

// Whether the mount point already has its form: a folder (a link to a folder counts), or a
// symbolic link naming exactly plan.link.
bool mountPointReady(const MountPointPlan& plan);

// Runs a program as an administrator: the argument list (argv[0] the program's path) straight
// through when this process is root, else through pkexec, which asks for the password itself.
struct AdministratorRunner {
  std::function<ProcessOutcome(const std::vector<std::string>& argv)> run;
  static AdministratorRunner live();
};

// The argument list of the administrator step for this plan and user id.
std::vector<std::string> mountPointCommand(const MountPointPlan& plan, uid_t uid);

// Makes the mount point ready: nothing runs when it is; else the administrator step runs once.
// Answers the failure's sentence: the step's error text, or "mountpoint not created".
std::optional<std::string> prepareMountPoint(const MountPointPlan& plan, uid_t uid, const AdministratorRunner& runner);

}  // namespace pelk::desktop
