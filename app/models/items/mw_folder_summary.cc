/*
 * Boils a folder's listed children down to the counts, badge, cover and dominant kind of its tile,
 * and words the tile's line. make goes over the children once to set files apart from folders,
 * then adds up the files alone. summaryBadge receives those files as pointers into `items`, so
 * that vector must stay unchanged until make is done. The total is set from `below` alone and
 * stays none without it.
 */
#include "app/models/items/mw_folder_summary.h"

#include <algorithm>
#include <array>
#include <limits>

#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {
namespace {

// The kinds that can name a folder after its videos, in the order that settles a tie.
constexpr std::array<MWKind, 6> kKindOrder = {MWKind::project,     MWKind::audio,    MWKind::document,
                                              MWKind::spreadsheet, MWKind::timeline, MWKind::other};

}  // namespace

std::string joinedParts(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    // The separator depends on the text so far, not on the position, so an empty part at the front
    // leaves no stray dot.
    if (!out.empty()) out += " \u00B7 ";
    out += p;
  }
  return out;
}

std::string counted(int64_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::optional<Badge> MWFolderSummary::summaryBadge(const std::vector<const MWItem*>& files,
                                                   const std::optional<std::vector<MWItem>>& below, bool holdsFolder,
                                                   const std::optional<Readiness>& readiness) {
  std::vector<Badge> badges;
  if (below) {
    for (const MWItem& item : *below) badges.push_back(item.badge);
  } else {
    for (const MWItem* file : files) badges.push_back(file->badge);
    // What lies in the subfolders is unknown: only a transfer under way can be said.
    if (holdsFolder) return folderBadge(badges);
  }
  // all_of is true for an empty list, so without this return a folder with no files could come out
  // as kept offline.
  if (badges.empty()) return std::nullopt;
  std::optional<Badge> badge = folderBadge(badges);
  if (!badge) {
    // Asked before allHere, which is true for these badges as well. One kept and one merely on
    // this device give onThisMac; a single online-only file among them gives onlineOnly.
    const bool allKept = std::all_of(badges.begin(), badges.end(), [](Badge b) { return b == Badge::keptOffline; });
    const bool allHere = std::all_of(badges.begin(), badges.end(),
                                     [](Badge b) { return b == Badge::keptOffline || b == Badge::onThisMac; });
    badge = allKept ? Badge::keptOffline : allHere ? Badge::onThisMac : Badge::onlineOnly;
  }
  return withFolderPin(*badge, readiness);
}

MWFolderSummary MWFolderSummary::make(const std::vector<MWItem>& items, const std::optional<std::vector<MWItem>>& below,
                                      const std::optional<Readiness>& readiness) {
  MWFolderSummary s;
  std::vector<const MWItem*> files;
  bool holdsFolder = false;
  for (const MWItem& item : items) {
    if (item.isFolder) {
      holdsFolder = true;
    } else {
      files.push_back(&item);
    }
  }
  s.items = static_cast<int>(items.size());
  uint64_t bytes = 0;
  int videos = 0;
  std::array<int, kKindOrder.size()> others{};
  for (const MWItem* file : files) {
    bytes += file->size;
    if (isOnDevice(*file)) ++s.here;
    // The first file that reports a progress wins, in listing order; a transfer without one is
    // passed over.
    if (!s.progress && file->progress && (file->badge == Badge::downloading || file->badge == Badge::uploading)) {
      s.progress = file->progress;
    }
    const MWKind kind = kindOf(*file);
    if (kind == MWKind::video) {
      ++videos;
      if (s.cover.size() < 4 && isOnDevice(*file)) s.cover.push_back(*file);
    } else if (auto at = std::find(kKindOrder.begin(), kKindOrder.end(), kind); at != kKindOrder.end()) {
      ++others[static_cast<size_t>(at - kKindOrder.begin())];
    }
  }
  if (!holdsFolder) s.bytes = bytes;
  if (below) {
    uint64_t total = 0;
    constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
    // Comparing with the room left, kMost - total, avoids a sum that wraps round; once the total
    // is at the limit it stays there.
    for (const MWItem& file : *below) total = file.size > kMost - total ? kMost : total + file.size;
    s.total = total;
  }
  s.badge = summaryBadge(files, below, holdsFolder, readiness);
  if (!items.empty()) {
    // Stills count among the other files here although `others` has no slot for them. One video
    // and two stills therefore fail the test below, find all slots at zero and give
    // MWKind::folder; two videos and two audio files tie, and audio is taken.
    const int otherFiles = static_cast<int>(files.size()) - videos;
    if (videos > otherFiles) {
      s.kind = MWKind::video;
    } else {
      // The first of the largest counts wins, so a tie goes to the kind earlier in the order.
      const auto most = std::max_element(others.begin(), others.end());
      s.kind = *most > 0 ? kKindOrder[static_cast<size_t>(most - others.begin())] : MWKind::folder;
    }
  }
  return s;
}

std::string line(const MWFolderSummary& summary) {
  if (summary.items < 1) return "Empty";
  std::vector<std::string> parts{counted(summary.items, "item")};
  // A folder that holds a folder has no byte count, so its line can read "3 items · 2 on this
  // device".
  if (summary.bytes) parts.push_back(byteCountText(*summary.bytes));
  if (summary.here >= 1) parts.push_back(std::to_string(summary.here) + " on this device");
  return joinedParts(parts);
}

}  // namespace pelk::app::views
