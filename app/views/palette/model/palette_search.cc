/*
 * Searches one drive and turns its hits into display rows. paletteSearch runs the search, then for
 * each hit asks paletteParentNames for the enclosing folders and hands both to paletteRow. A
 * failed search gives no section, while a failed walk only costs that one row its folder names and
 * path.
 */
#include "app/views/palette/model/palette_search.h"

#include <algorithm>
#include <limits>

#include "app/spine/daemon/free_up_space.h"
#include "app/spine/daemon/search_drive.h"
#include "app/spine/daemon/wire_text.h"

namespace pelk::app::views {

namespace {

// Most significant byte first: 0x0102 becomes six zero bytes, then 01 and 02.
Bytes u64Body(uint64_t value) {
  Bytes out(8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> paletteParentNames(uint64_t folder, const DaemonRequesting& client) {
  std::vector<std::string> names;
  uint64_t current = folder;
  // The bound also ends a walk whose parent ids form a loop.
  for (int left = kPaletteParentRequests; left > 0; --left) {
    auto reply = client.request(DaemonOp::metadata, u64Body(current));
    if (!reply) return std::nullopt;
    // The drive's root has an empty name and is its own parent: the walk ends on it.
    auto name = nameFromMetadata(*reply);
    if (!name) break;
    names.push_back(std::move(*name));
    // The parent id follows the name's bytes as the reply gives their length.
    const size_t end = 19 + ((size_t{(*reply)[17]} << 8) | (*reply)[18]);
    // A reply too short to hold a parent id ends the walk with the names found so far.
    if (reply->size() < end + 8) break;
    const uint64_t next = readWireU64(*reply, end);
    if (next == current) break;
    current = next;
    // The last allowed request still led to another parent, so the list would lack its outer
    // folders; none is answered rather than a partial path.
    if (left == 1) return std::nullopt;
  }
  // The walk collects the innermost folder first, and a path needs the outermost first.
  std::reverse(names.begin(), names.end());
  return names;
}

// No names means the folders are unknown, which leaves path and inside unset. An empty list means
// the hit lies directly in the root, so inside holds just its own name.
PaletteItem paletteRow(const SearchHit& hit, const std::optional<std::vector<std::string>>& names,
                       const PaletteDrive& drive, bool offline) {
  PaletteItem row;
  const std::string parent = names && !names->empty() ? names->back() : std::string();
  row.isFolder = (hit.flags & 0x01) != 0;
  row.badge = badgeOf(hit);
  if (row.isFolder) {
    row.detail = parent.empty() ? "Folder on " + drive.name : "Folder in " + parent;
  } else if (row.badge == Badge::onlineOnly && offline) {
    row.detail = "Needs internet to open";
  } else {
    std::vector<std::string> parts;
    if (!parent.empty()) parts.push_back(parent);
    // Sizes above the signed 64-bit maximum are capped to it.
    parts.push_back(byteCountText(std::min<uint64_t>(hit.size, std::numeric_limits<int64_t>::max())));
    if (row.badge == Badge::uploading) parts.push_back("uploading");
    for (size_t i = 0; i < parts.size(); ++i) row.detail += (i ? ", " : "") + parts[i];
  }
  // The socket name keeps rows apart when two drives use the same file id.
  row.id = drive.socketName + "/" + std::to_string(hit.fileID);
  row.name = hit.name;
  row.drive = drive.name;
  if (names) {
    std::vector<std::string> inside = *names;
    inside.push_back(hit.name);
    // A mount at /mnt/a, the folder Docs and the hit x.txt give /mnt/a/Docs/x.txt. An unmounted
    // drive leaves the path unset but still fills inside.
    if (drive.mountPath) {
      std::string path = *drive.mountPath;
      for (const std::string& part : inside) path += "/" + part;
      row.path = path;
    }
    row.inside = std::move(inside);
  }
  return row;
}

std::optional<PaletteSection> paletteSearch(const std::string& query, const PaletteDrive& drive,
                                            const DaemonRequesting& client, bool offline,
                                            const desktop::AppLogger& log) {
  const auto capabilities = client.request(DaemonOp::capabilities, {});
  SearchOutcome outcome = searchDrive(capabilities, client, query, 0, 0, kPaletteHitsPerDrive);
  if (outcome.kind == SearchOutcome::unsupported) {
    log.log("palette: %{public}s cannot search: %{public}s", drive.name, outcome.text);
    return std::nullopt;
  }
  if (outcome.kind == SearchOutcome::failed) {
    log.error("palette: search on %{public}s failed: %{public}s", drive.name, outcome.text);
    return std::nullopt;
  }
  PaletteSection section{drive.name, {}};
  // Hits in the same folder are each walked anew, so 12 hits can take up to 384 metadata requests.
  for (const SearchHit& hit : outcome.hits)
    section.items.push_back(paletteRow(hit, paletteParentNames(hit.parent, client), drive, offline));
  return section;
}

}  // namespace pelk::app::views
