/*
 * Ranks the rows that say where a file is open elsewhere and picks from them: one row for a given
 * file, or one row per drive and file. Both picks use the same comparison, so they rank alike.
 */
#include "app/views/presence/model/presence_order.h"

#include <algorithm>
#include <unordered_set>

namespace pelk::app::views {

// Live rows come first, then the smaller `since`; rows equal in both are ties.
bool presenceBefore(const OpenElsewhere& a, const OpenElsewhere& b) {
  if (a.state != b.state) return a.state == OpenElsewhere::State::live;
  return a.since < b.since;
}

std::optional<OpenElsewhere> rowFor(const PresenceAnswer& answer, const std::set<std::string>& drives, uint64_t fileID) {
  const OpenElsewhere* best = nullptr;
  for (const OpenElsewhere& row : answer.rows) {
    if (row.fileID != fileID || !drives.contains(row.drive)) continue;
    // Only a row strictly before keeps an earlier one from standing: ties go to reply order.
    if (!best || presenceBefore(row, *best)) best = &row;
  }
  if (!best) return std::nullopt;
  return *best;
}

std::vector<OpenElsewhere> distinct(std::vector<OpenElsewhere> rows) {
  // Sorted first, so the row met first for a file is its best one; a stable sort leaves ties in
  // reply order.
  std::stable_sort(rows.begin(), rows.end(), presenceBefore);
  std::unordered_set<std::string> seen;
  std::vector<OpenElsewhere> out;
  for (OpenElsewhere& row : rows) {
    // The id is digits alone, so the last slash splits the key and two different pairs can't
    // collide.
    if (seen.insert(row.drive + "/" + std::to_string(row.fileID)).second) out.push_back(std::move(row));
  }
  return out;
}

}  // namespace pelk::app::views
