// The drives among the mounted SMB shares, as the file manager's extension maps them: a share of
// this suite's own SMB server (a loopback host on its port) is a drive; its daemon socket is the
// drive's own when its id is known, from the folder it is mounted at or the link the application
// makes for it in the mount root ("<mount root>/<drive id>") or from the server's share list, and the
// fleet socket otherwise. The
// file manager may show a drive's items under the link, under the share's FUSE folder or as
// "smb://" addresses; the mount covers all three.
//
// Thread-safety: pure functions; DriveScan belongs to the thread that rescans.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/finder/core/finder_sync.h"
#include "platform/desktop/app_places.h"
#include "platform/desktop/mounted_shares.h"

namespace pelk::finder {

inline constexpr std::string_view kFleetSocket = "pelkos.sock";

// The drive id the share list (drive id, NUL, share name, NUL, ...) gives the share; none when it
// names no drive with a valid id.
std::optional<std::string> driveOfShare(std::string_view share, std::string_view list);

struct DriveScanInput {
  std::vector<desktop::MountedShare> shares;
  int port = 14459;
  std::string mountRoot;
  // The entries of the mount root (full paths) and the share folder each leads to, if any.
  std::vector<std::pair<std::string, std::optional<std::string>>> links;
  std::string shareList;  // the bytes of smb-shares
};

// The drives, sorted by the share's folder path.
std::vector<Mount> driveMounts(const DriveScanInput& in);

// What a scan reads besides the shares: the server's port and share list from the places, and
// where each entry of the mount root leads (links followed without looking inside a share). The
// live scan passes desktop::mountedShares().
DriveScanInput scanInput(std::vector<desktop::MountedShare> shares, const desktop::AppPlaces& places,
                         const std::string& mountRoot);

// The rescan's memory: the last list of drives, and what a change says in the log.
class DriveScan {
 public:
  // The new list when it differs from the last one (and then it is the last one), with the lines
  // it logs: an error line for each drive whose id is unknown, then "watching ...".
  struct Change {
    std::vector<Mount> mounts;
    std::vector<std::pair<bool, std::string>> lines;  // (error, line)
  };
  std::optional<Change> rescan(std::vector<Mount> mounts, const std::string& mountRoot);

 private:
  std::vector<Mount> last_;
};

}  // namespace pelk::finder
