/*
 * Warms a folder in two stages that share one byte budget. The first plans head and tail of each
 * chosen clip and hands them to the pool in one call; the second reads the movie box's position
 * from the first blocks that call returned and fetches the part of the box still uncovered. A
 * refusal, a slow link or a failed fetch is reported as a message in a successful result, while
 * index errors come back as errors.
 */
#include "daemon/core/fetch/warm/listed.h"

#include <algorithm>
#include <map>

#include "daemon/core/fetch/opening/opening_range.h"
#include "daemon/core/fetch/pool/index_block_map.h"

namespace pelk::warm {
namespace {

// Bytes at a clip's end that the second stage leaves out.
constexpr uint64_t kTail = 1'048'576;

// Stops at 0 instead of wrapping: for a clip shorter than kTail the second stage gets an end of 0
// and skips it.
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

uint64_t whole_ms(Heads::Clock::time_point since) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Heads::Clock::now() - since).count());
}

uint64_t sum_len(const std::vector<opening::BlockRow>& rows) {
  uint64_t sum = 0;
  for (const auto& r : rows) sum += r.len;
  return sum;
}

}  // namespace

std::optional<index::IndexResult<FolderWarmed>> listed(Heads& heads, pool::Pool& pool, index::Index& index,
                                                       int64_t folder, const std::optional<std::string>& refusal,
                                                       Heads::Clock::time_point now) {
  if (!heads.take_up(folder, now)) return std::nullopt;
  // Read from the clock rather than taken from now, so ms measures real time whatever instant the
  // caller passes.
  const auto started = Heads::Clock::now();
  FolderWarmed out;
  if (refusal) {
    out.message = "nothing fetched: " + *refusal;
    return index::IndexResult<FolderWarmed>(out);
  }
  link::Link& link = *pool.core().link;
  if (link.link_class() == link::LinkClass::Metered) {
    out.message =
        "nothing fetched: the link measured under 3 MB/s, and warm heads would compete with everything else on it";
    return index::IndexResult<FolderWarmed>(out);
  }
  const uint64_t tail_cap = link.budget().opening_tail;
  auto page = index.children_page(folder, "", UINT64_MAX);
  if (!page.ok()) return index::IndexResult<FolderWarmed>(Err(std::move(page).error()));
  std::vector<Child> children;
  // Negative sizes become 0 before the cast; -1 would otherwise turn into the largest uint64_t.
  for (const auto& [entry, generation] : page.value())
    children.push_back(Child{entry.id, entry.name, entry.dir, static_cast<uint64_t>(std::max<int64_t>(entry.size, 0)),
                             static_cast<uint64_t>(entry.mtime),
                             static_cast<uint64_t>(std::max<int64_t>(entry.local_bytes, 0)), entry.pinned});
  const opening::OpeningConfig& config = heads.config();
  const std::vector<Clip> clips = choose_clips(children, config.warm_heads_files, out);

  pool::IndexBlockMap map(index);
  uint64_t left = heads.budget();
  std::map<int64_t, uint64_t> taken;
  std::vector<opening::BlockRow> first_stage;
  for (const Clip& clip : clips) {
    auto rows = opening::opening_range(map, clip.id, tail_cap, 0, config.warm_heads_head_bytes);
    if (!rows.ok()) return index::IndexResult<FolderWarmed>(Err(std::move(rows).error()));
    const uint64_t t = sum_len(rows.value());
    // A clip is taken whole or not at all, and the loop goes on, so a smaller one may still fit.
    // With 5 MiB left, a plan of 6 MiB is counted over the cap and a following one of 3 MiB is
    // taken.
    if (t > left) {
      ++out.over_byte_cap;
    } else if (t == 0) {
      ++out.already_local;
    } else {
      left -= t;
      // The size is kept for the second stage, which needs it to stay clear of the clip's end.
      taken[clip.id] = clip.size;
      first_stage.insert(first_stage.end(), rows.value().begin(), rows.value().end());
      ++out.files;
    }
  }
  pool::WarmOutcome first = pool.warm(first_stage, true);
  out.bytes = first.warmed_bytes;
  if (first.failure) {
    out.message = "the warm stopped, the rest of these clips stay cold: " + *first.failure;
    out.failed = first.not_warmed;
    out.ms = whole_ms(started);
    return index::IndexResult<FolderWarmed>(out);
  }
  std::vector<opening::BlockRow> second_stage;
  for (const auto& [row, bytes] : first.first_blocks) {
    auto size = taken.find(row.file_id);
    if (size == taken.end()) continue;
    const uint64_t z = size->second;
    auto moov = moov_range(bytes, z);
    if (!moov) continue;
    // Starts past the head already fetched. For a 2 MiB clip with a 64 KiB head and a box from
    // byte 24 to 1048600, from is 65536 and the end is 1048576, where the last MiB begins.
    const uint64_t from = std::max<uint64_t>(moov->first, std::min<uint64_t>(z, config.warm_heads_head_bytes));
    // Held at the maximum, since a box position read from file data could make the sum wrap to a
    // small number.
    const uint64_t step_end = from > UINT64_MAX - kMoovStep ? UINT64_MAX : from + kMoovStep;
    const uint64_t to = std::min({step_end, moov->second, minus(z, kTail)});
    if (from >= to) continue;
    auto rows = opening::opening_range(map, row.file_id, link::kUncapped, from, to);
    if (!rows.ok()) return index::IndexResult<FolderWarmed>(Err(std::move(rows).error()));
    const uint64_t t = sum_len(rows.value());
    // The clip stays counted in files and keeps its head and tail; only its box is left out.
    if (t > left) {
      ++out.over_byte_cap;
    } else {
      left -= t;
      second_stage.insert(second_stage.end(), rows.value().begin(), rows.value().end());
    }
  }
  pool::WarmOutcome second = pool.warm(second_stage, false);
  if (second.failure)
    out.message = "the warm stopped on a moov, those clips stay cold past their head: " + *second.failure;
  out.bytes += second.warmed_bytes;
  out.failed = second.not_warmed;
  out.ms = whole_ms(started);
  return index::IndexResult<FolderWarmed>(out);
}

}  // namespace pelk::warm
