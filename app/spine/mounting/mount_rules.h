// The pure rules of mounting a drive's share: the constants of the suite's one SMB service, the
// share list and password, the mount address, the loopback host forms and which one a mount takes,
// which mounted shares are the suite's, the failure codes of a mount, the status line and what a
// re-read of the mount state changes. SmbMount (smb_mount.h) applies them; nothing here needs Qt.
//
// Thread-safety: constants and pure functions; readSharePassword and smbPort read one file each.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/app_places.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/desktop/mounter.h"

namespace pelk::mounting {

inline constexpr std::string_view kSmbUser = "bench";

// The last `count` characters (Unicode scalars, not bytes) of text, or all of it when shorter.
std::string lastCharacters(size_t count, std::string_view text);

// A drive's share name in the text of the share list (NUL-ended pairs of drive id and share name).
std::optional<std::string> shareNameForDrive(std::string_view drive_id, std::string_view list);

// smb/pass, trimmed of white space and line ends; none when missing, unreadable or empty.
std::optional<std::string> readSharePassword(const desktop::AppPlaces& places);

// The SMB server's loopback port: the one it recorded in smb/port (its text trimmed of white space,
// 1024 to 65535), read afresh at each call since a restarted server may take another; 14459, the
// port of a server that records none, when the file is missing or holds anything else.
int smbPort(const desktop::AppPlaces& places);

// "//" + user + "@" + host + ":" + port + "/" + share, user, host and share percent-encoded except
// the unreserved characters (letters, digits, "-", ".", "_", "~").
std::string smbMountURL(std::string_view user, std::string_view host, int port, std::string_view share);

// The seven written forms of the loopback address, in the order a mount tries them.
inline constexpr std::array<std::string_view, 7> kLoopbackHostNames = {
    "localhost", "127.0.0.1", "127.1", "127.0.1", "127.000.000.001", "2130706433", "0x7f000001"};

// "localhost" in any letter case, or a classic IPv4 form (one to four parts, decimal, octal with a
// leading 0, hexadecimal with 0x) of 127.0.0.1.
bool isLoopbackHost(std::string_view host);

// The hosts of the mounted SMB shares that are not this suite's own (user "bench" on `port`).
std::set<std::string> foreignSmbHosts(const std::vector<desktop::MountedShare>& shares, int port);
// The first loopback form no foreign share holds; none when all seven are taken.
std::optional<std::string> chooseHost(const std::set<std::string>& foreign);

// The one of the share paths a path leads to through its symbolic links; none when it leads to
// none (desktop::shareBehindLinks on this machine).
using PathResolver =
    std::function<std::optional<std::string>(const std::string& path, const std::vector<std::string>& share_paths)>;

// The paths of this suite's mounted shares (loopback host, the server's `port`), in mountinfo's
// order, followed by each of `mount_points` that leads to one of them (the desktop route's links).
std::vector<std::string> suiteMountPaths(const std::vector<desktop::MountedShare>& shares, int port,
                                         const std::vector<std::string>& mount_points, const PathResolver& resolve);
// The same for this machine now: its mounted shares and the entries of the mount root.
std::vector<std::string> liveSuiteMountPaths(int port);
// Each of `mount_points` that is, or leads to, a loopback share served on a port other than
// `port`: a mount left by a server that came back listening elsewhere, which nothing serves now.
std::vector<std::string> suiteMountsOnOtherPorts(const std::vector<desktop::MountedShare>& shares, int port,
                                                 const std::vector<std::string>& mount_points,
                                                 const PathResolver& resolve);
std::vector<std::string> liveSuiteMountsOnOtherPorts(int port);
// The path when it is one of `paths` exactly, else none.
std::optional<std::string> mountedVolumePath(const std::string& path, const std::vector<std::string>& paths);

// The result code of a mount whose tool ended with `code` and wrote `text`, the share not listed:
// 61 for "Connection refused" or "could not connect", 60 for "timed out", 2 for "No such file or
// directory" or "does not exist", else the code (5 for a code of 0).
int32_t mountFailureCode(int32_t code, std::string_view text);
// What "Mount failed: " is followed by when the tool on `route` ended with `code` and wrote `text`,
// the share not listed: the tool's text, or its name and exit status when it wrote nothing. Two
// failures say what happened and what to do, since their bare facts leave the person nowhere: a
// tool that ended well yet left no share (on the desktop route the folder is served by the
// desktop's FUSE part, gvfs-fuse, which a mount cannot start), and a time-out (code 60), which an
// SMB server busy with other work explains and a later press mends.
std::string mountFailureReason(desktop::MountRoute route, int32_t code, std::string_view text);

struct StatusLine {
  std::string text;
  int light = 0;  // 0 not mounted, 1 mounted, 2 busy
  bool operator==(const StatusLine&) const = default;
};
StatusLine statusText(bool working, bool mounted, const std::string& status);

// The last failure of a mount or an eject, for the tray.
struct MountFailureMemo {
  std::optional<std::string> failure;
  bool whileMounted = false;
  bool waitsOnAdapter = false;
  bool operator==(const MountFailureMemo&) const = default;
  // The same memo with no failure and nothing waiting on the server.
  MountFailureMemo cleared() const { return {std::nullopt, whileMounted, false}; }
};

// What one re-read of the mount state changes, given what it found.
struct RefreshInput {
  std::optional<std::string> mount_path;
  MountFailureMemo memo;
  bool working = false;
  bool colour_ends_on_mount = false;
  std::optional<std::string> row_ensured;
};
struct RefreshResult {
  std::string status;
  MountFailureMemo memo;
  bool end_colour_change = false;  // colourNote "" and colourEndsOnMount false
  bool clear_liveness = false;     // liveness "Not mounted", notAnswering false
  bool ensure_row = false;         // mounted without this process mounting it
  std::optional<std::string> row_ensured;
  bool operator==(const RefreshResult&) const = default;
};
RefreshResult refreshRules(const RefreshInput& in);

}  // namespace pelk::mounting
