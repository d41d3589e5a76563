/*
 * Picks the blocks to fetch when a file is first read and sizes that opening from a movie's bit
 * rate. opening_range turns its caps into byte ranges, has the block map walk each one, and merges
 * the rows by hash; the first index error ends it, and rows already gathered are dropped. head_to
 * is plain arithmetic plus an optional trace line and touches no index.
 */
#include "daemon/core/fetch/opening/opening_range.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "daemon/core/fetch/opening/read_trace.h"

namespace pelk::opening {

IndexResult<std::vector<BlockRow>> opening_range(BlockMap& index, int64_t file, uint64_t tail_cap, uint64_t start,
                                                 uint64_t head_cap) {
  PELK_ASSIGN(auto span, index.span(file));
  std::vector<BlockRow> rows;
  if (!span || span->dir || span->size == 0) return rows;
  const uint64_t size = span->size;
  const uint64_t m = std::min(tail_cap, kOpeningTail);

  // Both ends are file offsets. For a 100 MiB file with a 3 MiB tail cap and start 0, the ranges
  // are 99 to 100 MiB and 0 to 2 MiB.
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  if (start == 0) ranges.emplace_back(size - std::min(size, m), size);
  const uint64_t head_room = tail_cap - std::min(tail_cap, m);
  ranges.emplace_back(start, std::min({size, head_room, head_cap}));

  // Shared by both ranges, so a block the tail already listed is not listed again by the head, nor
  // is a hash that recurs within the file.
  std::set<Hash> seen;
  for (auto [from, to] : ranges) {
    if (from >= to) continue;
    PELK_ASSIGN(auto first, index.block_at(file, from));
    if (!first) continue;
    PELK_ASSIGN(Servable walk, index.servable_until(file, first->idx, to, 1));
    for (BlockRow& row : walk.to_fetch)
      if (seen.insert(row.hash).second) rows.push_back(std::move(row));
  }
  return rows;
}

uint64_t head_to(int64_t file, uint64_t size, double seconds, double head_seconds, std::string_view via) {
  // Zero seconds with a positive size gives infinity, which becomes the largest head; zero size
  // over zero seconds gives NaN, which fails the test below and yields 0.
  const double wanted = static_cast<double>(size) / seconds * head_seconds;
  // Truncation that saturates: nothing for a figure that is not positive, at most the largest head.
  const uint64_t head = !(wanted > 0) ? 0
                        : wanted >= static_cast<double>(kLargestHead) ? kLargestHead
                                                                     : static_cast<uint64_t>(wanted);
  if (trace_on()) {
    char line[256];
    std::snprintf(line, sizeof line, "head file=%lld seconds=%.2f mbps=%.1f head_mb=%.1f via=%.*s",
                  static_cast<long long>(file), seconds, static_cast<double>(size) * 8 / seconds / 1e6,
                  static_cast<double>(head) / 1e6, static_cast<int>(via.size()), via.data());
    trace_line(line);
  }
  return head;
}

}  // namespace pelk::opening
