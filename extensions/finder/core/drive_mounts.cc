/*
 * Turns mounted SMB shares into the extension's list of drives. scanInput collects the port, the
 * mount root's links and the share list; driveMounts then works on that input alone and picks an
 * id, a root, aliases and a socket for each share it keeps. The id is sought in the mount folder,
 * then the links, then the share list through driveOfShare. DriveScan::rescan compares the result
 * with the previous one and reports only a difference.
 */
#include "extensions/finder/core/drive_mounts.h"

#include <algorithm>

#include "app/spine/mounting/mount_rules.h"
#include "platform/drive_id.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace pelk::finder {

std::optional<std::string> driveOfShare(std::string_view share, std::string_view list) {
  size_t at = 0;
  while (at < list.size()) {
    // Both NULs must be present, so a record cut short at the end stops the scan. For "a\0Films\0"
    // idEnd is 1 and shareEnd is 7, and the next record starts at 8.
    const size_t idEnd = list.find('\0', at);
    if (idEnd == std::string_view::npos) break;
    const size_t shareEnd = list.find('\0', idEnd + 1);
    if (shareEnd == std::string_view::npos) break;
    const std::string_view id = list.substr(at, idEnd - at);
    // A matching share with an invalid id does not end the search; a later record may still name
    // it.
    if (list.substr(idEnd + 1, shareEnd - idEnd - 1) == share && platform::valid_drive_id(id)) return std::string(id);
    at = shareEnd + 1;
  }
  return std::nullopt;
}

std::vector<Mount> driveMounts(const DriveScanInput& in) {
  std::vector<desktop::MountedShare> shares;
  for (const auto& s : in.shares)
    if (s.port == in.port && mounting::isLoopbackHost(s.host)) shares.push_back(s);
  // rescan compares whole lists, so the order in which the shares arrive must not look like a
  // change.
  std::sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  std::vector<Mount> out;
  for (const auto& s : shares) {
    Mount m;
    std::optional<std::string> id;
    // A kernel mount made at the drive's own mount point names the drive by its folder.
    const std::string folder = s.path.substr(0, s.path.rfind('/'));
    const std::string name = s.path.substr(s.path.rfind('/') + 1);
    if (folder == in.mountRoot && platform::valid_drive_id(name)) id = name;
    for (const auto& [link, target] : in.links) {
      if (id) break;
      const std::string name = link.substr(link.rfind('/') + 1);
      if (target == s.path && platform::valid_drive_id(name)) {
        id = name;
        m.root = link;
        break;
      }
    }
    if (!id) id = driveOfShare(s.share, in.shareList);
    // The root is set by now only if a link supplied the id; otherwise the share's own folder
    // becomes the root.
    if (m.root.empty()) {
      m.root = s.path;
    } else {
      m.aliases.push_back(s.path);
    }
    m.aliases.push_back("smb://" + s.host + ":" + std::to_string(s.port) + "/" + s.share);
    m.legacy = !id;
    m.socket = id ? platform::drive_socket_name(*id) : std::string(kFleetSocket);
    out.push_back(std::move(m));
  }
  return out;
}

DriveScanInput scanInput(std::vector<desktop::MountedShare> shares, const desktop::AppPlaces& places,
                         const std::string& mountRoot) {
  DriveScanInput in;
  in.port = mounting::smbPort(places);
  in.mountRoot = mountRoot;
  std::vector<std::string> paths;
  // The paths are copied here because the shares are moved into the input at the end.
  for (const auto& s : shares) paths.push_back(s.path);
  for (const std::string& name : desktop::folderNames(mountRoot)) {
    const std::string entry = platform::join(mountRoot, name);
    in.links.emplace_back(entry, desktop::shareBehindLinks(entry, paths));
  }
  in.shareList = platform::read_file(places.smbShares()).value_or("");
  in.shares = std::move(shares);
  return in;
}

std::optional<DriveScan::Change> DriveScan::rescan(std::vector<Mount> mounts, const std::string& mountRoot) {
  if (mounts == last_) return std::nullopt;
  // Copied, not moved: the loop still reads the list, which then moves into the change.
  last_ = mounts;
  Change change;
  std::string roots;
  for (const Mount& m : mounts) {
    if (m.legacy)
      change.lines.emplace_back(true, m.root + " is not under " + mountRoot +
                                          ", so its drive id is unknown; badging it from the first drive on "
                                          "pelkos.sock, which is the wrong drive whenever more than one is mounted");
    roots += (roots.empty() ? "" : ", ") + m.root;
  }
  change.lines.emplace_back(false, "watching " + (roots.empty() ? std::string("nothing") : roots));
  change.mounts = std::move(mounts);
  return change;
}

}  // namespace pelk::finder
