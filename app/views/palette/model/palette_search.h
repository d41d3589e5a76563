// The palette's search of one drive through that drive's own daemon socket: the capability word,
// then at most 12 hits whose names match, then each hit's folders named by walking up its parents
// (at most 32 metadata requests a hit), each hit made a palette row. The rows keep the daemon's
// order. A drive that cannot search or whose search fails gives no section; why goes to the log.
//
// Thread-safety: blocks its thread on the client's requests; keeps no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "app/views/palette/model/palette_content.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views {

// One drive of the list, as the search takes it when the query changed.
struct PaletteDrive {
  std::string name;
  std::string socketName;
  std::optional<std::string> mountPath;  // none when not mounted
  bool operator==(const PaletteDrive&) const = default;
};

inline constexpr uint64_t kPaletteHitsPerDrive = 12;
inline constexpr int kPaletteParentRequests = 32;

// The names of the folders from below the drive's root down to `folder`; none when a request
// failed or the walk needed more than 32 requests.
std::optional<std::vector<std::string>> paletteParentNames(uint64_t folder, const DaemonRequesting& client);

// One hit as a row of the drive's section.
PaletteItem paletteRow(const SearchHit& hit, const std::optional<std::vector<std::string>>& names,
                       const PaletteDrive& drive, bool offline);

// The drive's section (titled by its name, possibly without items), or none when it cannot search
// or its search failed ("palette: ... cannot search: ..." at default level, "palette: search on ...
// failed: ..." at error level).
std::optional<PaletteSection> paletteSearch(const std::string& query, const PaletteDrive& drive,
                                            const DaemonRequesting& client, bool offline,
                                            const desktop::AppLogger& log);

}  // namespace pelk::app::views
