// Mounter: mounts, unmounts and forces off one SMB share at a drive's mount point, by one of two
// routes chosen once from /proc/filesystems:
// - kernel: where the kernel lists cifs, "mount.cifs //HOST/SHARE M -o port=P,username=U,soft,
//   nosharesock,uid=,gid=" on a terminal of its own, through pkexec unless this process is root;
//   the password is typed into the tool's "Password for ..." prompt. "umount M", "umount -f M".
// - desktop: elsewhere, the desktop's SMB client over FUSE, which needs no administrator:
//   "gio mount smb://WORKGROUP;USER@HOST:P/SHARE" in the person's D-Bus session, the password typed
//   into its "Password: " prompt; the share's files appear in a folder of the FUSE mount, and the
//   mount point, a link in the person's mount root, is pointed at that folder. "gio mount -u
//   FOLDER" and "gio mount -f -u FOLDER".
// The password travels only through the terminal: never in argv, the environment or a returned
// text (runOnTerminal removes any echo of it). A tool still running after 15 s is killed.
//
// Thread-safety: an immutable value; every call blocks on its child and may run on any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/desktop/bounded.h"
#include "platform/desktop/gvfs_client.h"
#include "platform/desktop/mount_point.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/desktop/process_run.h"
#include "platform/desktop/terminal_run.h"

namespace pelk::desktop {

enum class MountRoute { kernel, desktop };

// kernel when a line of /proc/filesystems names cifs, else desktop.
MountRoute routeOf(std::string_view proc_filesystems);
// The route's line for the log.
std::string_view routeSentence(MountRoute route);

struct MountRequest {
  std::string host;
  int port = 0;
  std::string user;
  std::string share;
  std::string mount_point;
  std::string password;
};

struct MountAnswer {
  // 0 when the tool mounted the share; its exit status, 128 plus a signal, 60 at the deadline, or
  // -1 when no terminal could be made.
  int32_t code = 0;
  // The tool's output as one line: prompts and empty lines dropped, the rest joined with "; ".
  std::string text;
  bool asked_password = false;
};

// The location the desktop route mounts: "smb://WORKGROUP;" + user + "@" + host + ":" + port + "/"
// + share, user and share percent-encoded (naming the domain keeps the tool from asking for it).
std::string desktopLocation(std::string_view user, std::string_view host, int port, std::string_view share);
// The kernel route's option list.
std::string kernelOptions(int port, std::string_view user, uid_t uid, gid_t gid);
// The tool's output as one line (see MountAnswer.text).
std::string toolSummary(std::string_view output);

class Mounter {
 public:
  struct Tools {
    std::string gio = "/usr/bin/gio";
    std::string mount_cifs = "/sbin/mount.cifs";
    std::string umount = "/bin/umount";
    std::string pkexec = "/usr/bin/pkexec";
    bool root = false;
    uid_t uid = 0;
    gid_t gid = 0;
    int64_t deadline_ms = 15000;
    std::function<TerminalOutcome(const TerminalRun&)> terminal = runOnTerminal;
    std::function<ProcessOutcome(const std::string&, const std::vector<std::string>&)> process = runProcess;
    std::function<std::vector<MountedShare>()> shares = mountedShares;
    // Whether a share's FUSE folder can be opened and read.
    std::function<bool(const std::string& folder)> opens = folderOpens;
    // Sleeps between looks for the FUSE folder (20 ms each, 2 s in all), and between looks for an
    // unmounted share's folder and client to go.
    std::function<void(int ms)> sleep_ms;
    // Desktop route: the pid of the client process the desktop's daemon runs for the share whose
    // FUSE folder this is (none when it cannot be told), and whether a pid still runs.
    std::function<std::optional<pid_t>(const std::string& folder)> client = gvfsShareClient;
    std::function<bool(pid_t)> running = processRuns;
    static Tools live();
  };

  Mounter(MountRoute route, Tools tools) : route_(route), tools_(std::move(tools)) {}
  // The route of this machine (read from /proc/filesystems) with the live tools; the choice is
  // said once in the application's log.
  static const Mounter& forThisMachine();

  MountRoute route() const { return route_; }

  // The mount point of a drive under `root` in this route's form: a folder, or (desktop) a link.
  // None for a text that is not a drive id.
  std::optional<MountPointPlan> plan(std::string_view drive_id, const std::string& root) const;

  // Mounts the share at request.mount_point. On the desktop route, a mount that succeeded points
  // the mount point, a link, at the share's folder.
  MountAnswer mount(const MountRequest& request) const;
  ProcessOutcome unmount(const std::string& mount_point) const;
  ProcessOutcome forceUnmount(const std::string& mount_point) const;

  // The program and arguments of an unmount (never forced), or the outcome that says the mount
  // point leads to no share.
  struct ToolCall {
    std::string program;
    std::vector<std::string> arguments;
  };
  std::variant<ToolCall, ProcessOutcome> unmountCall(const std::string& mount_point, bool force) const;

  // The eject's unmount: unmountCall through Bounded::run keyed by the mount point, so a run that
  // outlives `seconds` keeps the key busy and gets `late` when it ends, and is never killed. On the
  // desktop route the unmount is done only once the share's folder has left the FUSE mount and
  // the client the desktop ran for it has exited, within the same `seconds`; a tool that ended in
  // time whose share or client outlives them answers none as well (nothing is left running under
  // the key then). None also when an unmount of the same point is still running.
  std::optional<ProcessOutcome> unmountWithin(const std::string& mount_point, Bounded::LateEnding late,
                                              double seconds) const;

 private:
  ProcessOutcome unmountWith(const std::string& mount_point, bool force) const;

  MountRoute route_;
  Tools tools_;
};

}  // namespace pelk::desktop
