// The file manager's sidebar rows for mounted drives (the GTK bookmarks file): one row per mounted
// drive, named with the drive's name, pointing at its mount point, at the end of the list; the
// same operation sweeps away rows the suite left behind (this mount under an old name, mount
// points of the suite no longer mounted, names of the suite whose row leads nowhere). The person's
// own rows (other folders, network places of any scheme) are never touched.
// Every label is passed through visibleScalars before it is written here or into
// smb/served-names, so a label cannot add a line of its own choosing.
//
// Thread-safety: no shared state. knownShareNames asks the daemon and runs off the GUI thread;
// ensureLocationsRow reads and replaces one small file and runs on the GUI thread.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/app_places.h"

namespace pelk::mounting {

// A row as the sweep sees it: its shown name and its path. A network place has no path and is
// always kept; a file row whose URI does not decode has none either.
struct SidebarRow {
  std::string name;
  std::optional<std::string> path;
  bool network = false;
};

// The positions, ascending, of the rows to clear.
std::vector<size_t> staleRowIndices(const std::vector<SidebarRow>& rows, const std::string& mount_path,
                                    const std::set<std::string>& known_names, const std::set<std::string>& other_mounted);

// The labels in smb/served-names (one a line, sorted), made visible; unreadable is none.
std::set<std::string> servedNames(const desktop::AppPlaces& places);
// Adds labels (made visible) to smb/served-names; rewrites it only when the set grew.
void recordServedNames(const desktop::AppPlaces& places, const std::vector<std::string>& names);

// The names under which the suite's rows may stand: "pelkOS", "pelkDrive", the served names, the
// daemon's drive labels (none without a client or when the request fails) and the mount path's
// last component.
std::set<std::string> knownShareNames(const desktop::AppPlaces& places, const app::DaemonRequesting* daemon,
                                      const std::optional<std::string>& mount_path);

// Clears the stale rows and appends one fresh row for mount_path named `name` (made visible),
// logging what stops it; the caller is never told.
void ensureLocationsRow(const desktop::AppPlaces& places, const std::string& mount_path, const std::string& name,
                        const std::set<std::string>& known_names, const std::set<std::string>& other_mounted,
                        const desktop::AppLogger& log);

}  // namespace pelk::mounting
