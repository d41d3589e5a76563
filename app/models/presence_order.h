// Which rows of the presence answer are shown: live rows before stale ones, then the earliest
// `since`; rows equal in both keep their order in the reply.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/spine/daemon/presence_records.h"

namespace pelk::app::views {

// Whether a comes before b in the presence order.
bool presenceBefore(const OpenElsewhere& a, const OpenElsewhere& b);

// The row to show for one file: among the rows of the given drives (identifiers or names) for that
// file id, the first in presence order; none when no row matches.
std::optional<OpenElsewhere> rowFor(const PresenceAnswer& answer, const std::set<std::string>& drives, uint64_t fileID);
// The row rowFor shows, for every file id that has one among the rows of the given drives: one pass
// over the answer, for callers that ask about many files at once.
std::unordered_map<uint64_t, OpenElsewhere> rowsByFile(const PresenceAnswer& answer, const std::set<std::string>& drives);

// The rows in presence order, one per drive and file id (the first in that order).
std::vector<OpenElsewhere> distinct(std::vector<OpenElsewhere> rows);

}  // namespace pelk::app::views
