/*
 * Picks the snapshot generations to drop by walking from the highest number down, so the first one
 * met on a day claims it.
 */
#include "daemon/core/durability/snapshot/retention.h"

#include <algorithm>

namespace pelk::snapshot {

std::set<uint64_t> expired(const std::vector<Generation>& list, uint64_t now, uint64_t newest) {
  static constexpr uint64_t kDay = 86'400;
  static constexpr uint64_t kMonth = 30 * kDay;
  std::vector<const Generation*> order;
  for (const Generation& g : list) order.push_back(&g);
  std::sort(order.begin(), order.end(), [](const Generation* a, const Generation* b) { return a->generation > b->generation; });
  std::set<uint64_t> days;
  std::set<uint64_t> out;
  for (size_t position = 0; position < order.size(); ++position) {
    const Generation& g = *order[position];
    bool beyond_newest = position >= kKeptNewest;
    // Times are unsigned, so the order is checked before subtracting; otherwise a past time would
    // wrap to a huge value.
    bool ahead = g.at > now && g.at - now > kDay;
    bool old = g.at <= now && now - g.at >= kMonth;
    bool gone;
    if (ahead || old) {
      gone = beyond_newest;
    } else {
      // The eight newest claim days too, so a ninth from the same day expires.
      bool day_taken = !days.insert(g.at / kDay).second;
      gone = beyond_newest && day_taken;
    }
    if (gone && g.generation != newest) out.insert(g.generation);
  }
  return out;
}

}  // namespace pelk::snapshot
