/*
 * Turns a relocation's ranges into runs while adding up where each lands, then looks a byte range
 * up in them.
 */
#include "daemon/core/durability/compact/relocation.h"

#include <limits>

namespace pelk::compact {

std::vector<Run> runs_of(const std::vector<Range>& ranges) {
  std::vector<Run> runs;
  uint64_t at = 0;
  for (const auto& [offset, length] : ranges) {
    // Only the previous run is compared, so list order matters: {0, 20}, {20, 50} gives one run
    // [0, 70).
    if (!runs.empty() && runs.back().end == offset) {
      runs.back().end += length;
    } else {
      runs.push_back(Run{offset, offset + length, at});
    }
    at += length;
  }
  return runs;
}

std::optional<uint64_t> mapped(const std::vector<Range>& ranges, uint64_t offset, uint64_t length) {
  // Checked first because offset + length could otherwise wrap and seem to fit a run.
  if (length == 0 || offset > std::numeric_limits<uint64_t>::max() - length) return std::nullopt;
  for (const Run& r : runs_of(ranges)) {
    if (offset >= r.start && offset + length <= r.end) return r.at + (offset - r.start);
  }
  return std::nullopt;
}

}  // namespace pelk::compact
