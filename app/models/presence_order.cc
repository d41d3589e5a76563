/*
 * Picks rows by one comparison, presenceBefore, which the two per-file lookups apply in a single
 * pass and distinct uses to sort. rowFor and rowsByFile have to keep the same drive filter and tie
 * rule, or a file would show different rows depending on how it was asked about.
 */
#include "app/models/presence_order.h"

#include <algorithm>
#include <unordered_set>

namespace pelk::app::views {

bool presenceBefore(const OpenElsewhere& a, const OpenElsewhere& b) {
  if (a.state != b.state) return a.state == OpenElsewhere::State::live;
  return a.since < b.since;
}

std::optional<OpenElsewhere> rowFor(const PresenceAnswer& answer, const std::set<std::string>& drives, uint64_t fileID) {
  // Points into answer.rows, so nothing is copied until the winner is returned.
  const OpenElsewhere* best = nullptr;
  for (const OpenElsewhere& row : answer.rows) {
    if (row.fileID != fileID || !drives.contains(row.drive)) continue;
    // Only a row strictly before keeps an earlier one from standing: ties go to reply order.
    if (!best || presenceBefore(row, *best)) best = &row;
  }
  if (!best) return std::nullopt;
  return *best;
}

std::unordered_map<uint64_t, OpenElsewhere> rowsByFile(const PresenceAnswer& answer, const std::set<std::string>& drives) {
  std::unordered_map<uint64_t, const OpenElsewhere*> best;
  for (const OpenElsewhere& row : answer.rows) {
    if (!drives.contains(row.drive)) continue;
    // The same choice as rowFor's: only a row strictly before replaces the one standing.
    auto [at, fresh] = best.try_emplace(row.fileID, &row);
    if (!fresh && presenceBefore(row, *at->second)) at->second = &row;
  }
  std::unordered_map<uint64_t, OpenElsewhere> out;
  out.reserve(best.size());
  for (const auto& [file, row] : best) out.emplace(file, *row);
  return out;
}

std::vector<OpenElsewhere> distinct(std::vector<OpenElsewhere> rows) {
  // Sorting first makes the first row met for a key the one to keep; stability leaves ties in
  // input order.
  std::stable_sort(rows.begin(), rows.end(), presenceBefore);
  std::unordered_set<std::string> seen;
  std::vector<OpenElsewhere> out;
  for (OpenElsewhere& row : rows) {
    // The digits after the last slash are the id, so drive names holding slashes cannot collide.
    if (seen.insert(row.drive + "/" + std::to_string(row.fileID)).second) out.push_back(std::move(row));
  }
  return out;
}

}  // namespace pelk::app::views
