/*
 * Holds the decisions behind mounting, mostly as functions of their arguments, with a few thin
 * readers that fetch the live shares, the mount root's entries and the server's small files.
 * Shares are sorted into the suite's own and others by port, user and loopback host, and that
 * sorting picks the host name to mount under and the paths that count as mounted. The rest turns
 * mount failures and the current state into the codes, sentences and flags a drive's row needs.
 */
#include "app/spine/mounting/mount_rules.h"

#include <arpa/inet.h>
#include <stdlib.h>

#include <algorithm>

#include "platform/desktop/uri_text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace pelk::mounting {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

// For count 2 and "né1", the walk takes "1", then steps from the second byte of "é" back to its
// first, and returns "é1". A text shorter than count comes back whole.
std::string lastCharacters(size_t count, std::string_view text) {
  // Walk back over whole UTF-8 sequences: a continuation byte (10xxxxxx) belongs to the one before.
  size_t at = text.size();
  size_t taken = 0;
  while (at > 0 && taken < count) {
    --at;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    ++taken;
  }
  return std::string(text.substr(at));
}

// The list alternates id and name, separated by NUL bytes: "a\0X\0b\0Y" gives X for a and Y for b.
// The first matching id wins.
std::optional<std::string> shareNameForDrive(std::string_view drive_id, std::string_view list) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t nul = list.find('\0', start);
    if (nul == std::string_view::npos) {
      pieces.push_back(list.substr(start));
      break;
    }
    pieces.push_back(list.substr(start, nul - start));
    start = nul + 1;
  }
  if (pieces.size() < 2) return std::nullopt;
  // Stepping by pairs ignores an unpaired last piece, such as the empty one a closing NUL leaves.
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    if (pieces[i] == drive_id) return std::string(pieces[i + 1]);
  }
  return std::nullopt;
}

std::optional<std::string> readSharePassword(const desktop::AppPlaces& places) {
  auto text = platform::read_file(places.smbPass());
  if (!text.ok()) return std::nullopt;
  std::string_view trimmed = platform::trim_white_space(*text);
  // A blank file reads the same as a missing one, so callers never get an empty password.
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

int smbPort(const desktop::AppPlaces& places) {
  // What a server that records no port listens on.
  constexpr int kUnrecordedPort = 14459;
  auto text = platform::read_file(platform::join(places.smbFolder(), "port"));
  // An unreadable or overlong file, text that is not a number and a port outside 1024 to 65535 all
  // fall back to the same port.
  if (!text.ok() || text->size() > 64) return kUnrecordedPort;
  const std::optional<uint64_t> port = platform::parse_decimal_u64(platform::trim_white_space(*text));
  if (!port || *port < 1024 || *port > 65535) return kUnrecordedPort;
  return static_cast<int>(*port);
}

std::string smbMountURL(std::string_view user, std::string_view host, int port, std::string_view share) {
  // Each text part is encoded by itself, so the separators between them stay as written here.
  return "//" + desktop::percentEncoded(user) + "@" + desktop::percentEncoded(host) + ":" + std::to_string(port) + "/" +
         desktop::percentEncoded(share);
}

bool isLoopbackHost(std::string_view host) {
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "localhost") return true;
  if (host.empty() || host.find('\0') != std::string_view::npos) return false;
  in_addr addr{};
  if (::inet_aton(std::string(host).c_str(), &addr) == 0) return false;
  return ntohl(addr.s_addr) == 0x7F000001u;
}

std::set<std::string> foreignSmbHosts(const std::vector<desktop::MountedShare>& shares, int port) {
  std::set<std::string> hosts;
  for (const auto& s : shares) {
    // Port and user must both match for a share to be the suite's own; another user's share on
    // this port still makes its host foreign.
    if (s.port == port && s.user == kSmbUser) continue;
    if (!s.host.empty()) hosts.insert(s.host);
  }
  return hosts;
}

// The order of kLoopbackHostNames is the order of preference. Names are compared as exact text,
// and when each one is taken there is no host to offer.
std::optional<std::string> chooseHost(const std::set<std::string>& foreign) {
  for (std::string_view form : kLoopbackHostNames) {
    if (!foreign.contains(std::string(form))) return std::string(form);
  }
  return std::nullopt;
}

std::vector<std::string> suiteMountPaths(const std::vector<desktop::MountedShare>& shares, int port,
                                         const std::vector<std::string>& mount_points, const PathResolver& resolve) {
  std::vector<std::string> paths;
  for (const auto& s : shares) {
    if (s.port == port && isLoopbackHost(s.host)) paths.push_back(s.path);
  }
  // Links are resolved against this copy, which holds the shares alone, so a mount point added in
  // the loop is not itself taken for a share.
  const std::vector<std::string> shared = paths;
  for (const auto& point : mount_points) {
    if (std::find(paths.begin(), paths.end(), point) != paths.end()) continue;
    if (resolve(point, shared)) paths.push_back(point);
  }
  return paths;
}

// Returns entries of mount_points, in their order, and not the share paths themselves: a share
// mounted elsewhere counts when a mount point is that share or resolves to it.
std::vector<std::string> suiteMountsOnOtherPorts(const std::vector<desktop::MountedShare>& shares, int port,
                                                 const std::vector<std::string>& mount_points,
                                                 const PathResolver& resolve) {
  std::vector<std::string> elsewhere;
  for (const auto& s : shares) {
    if (s.port != port && isLoopbackHost(s.host)) elsewhere.push_back(s.path);
  }
  std::vector<std::string> points;
  if (elsewhere.empty()) return points;
  for (const auto& point : mount_points) {
    const bool is_share = std::find(elsewhere.begin(), elsewhere.end(), point) != elsewhere.end();
    if (is_share || resolve(point, elsewhere)) points.push_back(point);
  }
  return points;
}

namespace {
std::vector<std::string> mountRootEntries() {
  std::vector<std::string> points;
  const std::string& root = platform::mount_root();
  for (const auto& name : desktop::folderNames(root)) points.push_back(platform::join(root, name));
  // Sorting makes the result independent of the order in which the folder is listed.
  std::sort(points.begin(), points.end());
  return points;
}
}  // namespace

std::vector<std::string> liveSuiteMountPaths(int port) {
  return suiteMountPaths(desktop::mountedShares(), port, mountRootEntries(), desktop::shareBehindLinks);
}

std::vector<std::string> liveSuiteMountsOnOtherPorts(int port) {
  return suiteMountsOnOtherPorts(desktop::mountedShares(), port, mountRootEntries(), desktop::shareBehindLinks);
}

std::optional<std::string> mountedVolumePath(const std::string& path, const std::vector<std::string>& paths) {
  if (std::find(paths.begin(), paths.end(), path) != paths.end()) return path;
  return std::nullopt;
}

// Known phrases in the text outrank the exit code: code 32 with "Connection refused" gives 61,
// while 32 with an unknown text stays 32. A zero code with no known phrase becomes 5, so the
// result is never zero.
int32_t mountFailureCode(int32_t code, std::string_view text) {
  if (contains(text, "Connection refused") || contains(text, "could not connect")) return 61;
  if (contains(text, "timed out")) return 60;
  if (contains(text, "No such file or directory") || contains(text, "does not exist")) return 2;
  return code == 0 ? 5 : code;
}

std::string mountFailureReason(desktop::MountRoute route, int32_t code, std::string_view text) {
  const bool kernel = route == desktop::MountRoute::kernel;
  if (text.empty() && code == 0) {
    if (kernel) return "the drive did not appear at its mount point. Press Mount to try again.";
    return "the drive's folder did not appear. Press Mount to try again; if it still does not, check that gvfs-fuse "
           "is installed.";
  }
  std::string reason = text.empty() ? std::string(kernel ? "mount.cifs" : "gio mount") + " exit " + std::to_string(code)
                                    : std::string(text);
  // Asking for the mapped code catches both a text that says "timed out" and a plain code 60. The
  // test on the full stop above the hint keeps "timed out." from gaining a second one.
  if (mountFailureCode(code, text) == 60) {
    reason += reason.ends_with('.') ? " " : ". ";
    reason += "The SMB server may be busy; press Mount to try again in a moment.";
  }
  return reason;
}

StatusLine statusText(bool working, bool mounted, const std::string& status) {
  // While work is under way its direction follows from the present state: a mounted drive is being
  // ejected, an unmounted one mounted.
  if (working) return {mounted ? "Ejecting\u2026" : "Mounting\u2026", 2};
  return {status, mounted ? 1 : 0};
}

RefreshResult refreshRules(const RefreshInput& in) {
  RefreshResult out;
  const bool mounted = in.mount_path.has_value();
  out.memo = in.memo;
  // A failure stays on show while the drive is in the mounted state it was recorded in. One
  // recorded while unmounted survives repeated refreshes and is cleared by the first refresh that
  // finds the drive mounted.
  if (in.memo.failure && in.memo.whileMounted == mounted) {
    out.status = *in.memo.failure;
  } else {
    out.memo = in.memo.cleared();
    out.status = mounted ? "Mounted" : "Not mounted";
  }
  out.end_colour_change = mounted && in.colour_ends_on_mount;
  out.clear_liveness = !mounted;
  // Asks for the row once per mount path, and not during work. A path that appears while working
  // leaves row_ensured as it was, so the first refresh after the work still asks. An unmounted
  // refresh resets it to none, so mounting again at the same path asks again.
  out.ensure_row = mounted && !in.working && in.row_ensured != in.mount_path;
  out.row_ensured = in.working ? in.row_ensured : in.mount_path;
  return out;
}

}  // namespace pelk::mounting
