#include "platform/desktop/mount_point.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/drive_id.h"
#include "platform/paths.h"

namespace pelk::desktop {

namespace {

constexpr std::string_view kScript =
    "set -e\n"
    "m=$1 u=$2 l=${3-}\n"
    "case $m in /Volumes/pelk/*/*|/Volumes/pelk/.|/Volumes/pelk/..) exit 2 ;; /Volumes/pelk/?*) ;; *) exit 2 ;; esac\n"
    "case $u in ''|*[!0-9]*) exit 2 ;; esac\n"
    "case $l in ''|/*) ;; *) exit 2 ;; esac\n"
    "mkdir -p /Volumes/pelk\n"
    "chmod 0755 /Volumes\n"
    "chown root:root /Volumes/pelk\n"
    "chmod 0555 /Volumes/pelk\n"
    "if [ -L \"$m\" ]; then rm -f \"$m\"; fi\n"
    "if [ -n \"$l\" ]; then\n"
    "  if [ -d \"$m\" ]; then rmdir \"$m\"; fi\n"
    "  ln -s \"$l\" \"$m\"\n"
    "  chown -h \"$u\" \"$m\"\n"
    "else\n"
    "  mkdir -p \"$m\"\n"
    "  chown \"$u\" \"$m\"\n"
    "  chmod 0555 \"$m\"\n"
    "fi\n";

}  // namespace

std::optional<std::string> mountPointFor(std::string_view drive_id) {
  if (!platform::valid_drive_id(drive_id)) return std::nullopt;
  return std::string(platform::kMountRoot) + "/" + std::string(drive_id);
}

std::string_view mountPointScript() { return kScript; }

bool mountPointReady(const MountPointPlan& plan) {
  struct stat st {};
  if (plan.link.empty()) return ::stat(plan.mount_point.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (::lstat(plan.mount_point.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  std::string target(4096, '\0');
  ssize_t n = ::readlink(plan.mount_point.c_str(), target.data(), target.size());
  if (n < 0) return false;
  target.resize(static_cast<size_t>(n));
  return target == plan.link;
}

AdministratorRunner AdministratorRunner::live() {
  return {[](const std::vector<std::string>& argv) {
    if (::geteuid() == 0) return runProcess(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()));
    return runProcess("/usr/bin/pkexec", argv);
  }};
}

std::vector<std::string> mountPointCommand(const MountPointPlan& plan, uid_t uid) {
  std::vector<std::string> argv{"/bin/sh", "-c", std::string(kScript), "pelk-mountpoint", plan.mount_point,
                                std::to_string(uid)};
  if (!plan.link.empty()) argv.push_back(plan.link);
  return argv;
}

std::optional<std::string> prepareMountPoint(const MountPointPlan& plan, uid_t uid, const AdministratorRunner& runner) {
  if (mountPointReady(plan)) return std::nullopt;
  ProcessOutcome step = runner.run(mountPointCommand(plan, uid));
  if (step.status != 0) return step.text.empty() ? std::string("mountpoint not created") : step.text;
  return std::nullopt;
}

}  // namespace pelk::desktop
