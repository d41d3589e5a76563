/*
 * Turns a newly published file into a list of ranged reads, carries such reads out, and makes the
 * choices for warming a folder. plan takes a file's tail and head blocks from the index, asks the
 * backend where they are stored, and hands the located ones to coalesce. after_publish does this
 * for a list of files, and run shares one finished plan among its threads through an atomic
 * counter. The folder side stands apart: choose_clips filters and orders a listing, while Heads
 * remembers when it last took up a folder.
 */
#include "daemon/core/fetch/warm/warm.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <latch>
#include <set>
#include <thread>
#include <tuple>

#include "daemon/core/fetch/opening/opening_range.h"
#include "platform/log.h"
#include "platform/threads.h"

namespace pelk::warm {
namespace {

constexpr int kBoxes = 64;
constexpr uint64_t kTail = 1'048'576;
constexpr uint64_t kHeadFloor = 8'388'608;
constexpr int kRunThreads = 4;
constexpr size_t kListedLimit = 1024;
constexpr auto kRetake = std::chrono::seconds(60);

// Each byte is widened before its shift; a plain uint8_t would become a signed int, and a first
// byte of 0x80 or more would reach the sign bit.
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool type_char(uint8_t c) {
  return c == ' ' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Steps from box to box by their size fields, through at most 64 of them. No value means that the
// bytes do not read as boxes or that the walk ended without a moov.
std::optional<std::pair<uint64_t, uint64_t>> moov_range(std::span<const uint8_t> head, uint64_t limit) {
  uint64_t o = 0;
  for (int stepped = 0; stepped < kBoxes && o < limit; ++stepped) {
    // The next header is not fully at hand, so the moov may start anywhere from here on. With a
    // 24-byte first box and 28 bytes in head, the answer is 24 up to limit.
    if (o >= head.size() || head.size() - o < 8) return std::pair{o, limit};
    const uint8_t* p = head.data() + o;
    for (int i = 4; i < 8; ++i)
      if (!type_char(p[i])) return std::nullopt;
    uint64_t size = be32(p);
    // Size 1 means the real size is the 64-bit number after the type, which makes the header 16
    // bytes long. Size 0 is refused below with the other sizes under 8, so each step moves forward
    // by at least 8 bytes.
    if (size == 1) {
      if (head.size() - o < 16) return std::nullopt;
      size = (uint64_t{be32(p + 8)} << 32) | be32(p + 12);
      if (size < 16) return std::nullopt;
    } else if (size < 8) {
      return std::nullopt;
    }
    // Without this check o + size could wrap around and send the walk back to an earlier offset.
    if (size > UINT64_MAX - o) return std::nullopt;
    const uint64_t end = o + size;
    if (std::memcmp(p + 4, "moov", 4) == 0) return std::pair{o, std::min(limit, end)};
    o = end;
  }
  return std::nullopt;
}

bool is_media_name(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.size() != 3) return false;
  std::string low;
  for (char c : ext) low += lower(c);
  return low == "mov" || low == "m4v" || low == "mp4" || low == "mxf";
}

std::vector<Range> coalesce(std::vector<std::tuple<std::string, uint64_t, uint64_t>> located) {
  // Sorting puts the ranges of one object side by side by start, so a block need only be compared
  // with the last range kept.
  std::sort(located.begin(), located.end());
  std::vector<Range> out;
  for (const auto& [key, start, end] : located) {
    if (!out.empty()) {
      Range& kept = out.back();
      const uint64_t kept_end = kept.offset + kept.len;
      // The larger end wins, so a block lying inside the kept range does not shorten it: 0-100 and
      // 50-150 become 0-150.
      const uint64_t joined = std::max(end, kept_end) - kept.offset;
      if (kept.key == key && start <= kept_end && joined <= kRangeCap) {
        kept.len = static_cast<uint32_t>(joined);
        continue;
      }
    }
    // The cap limits joining only, so a single block longer than the cap becomes one read of its
    // full length.
    out.push_back(Range{key, start, static_cast<uint32_t>(end - start)});
  }
  return out;
}

IndexResult<WarmPlan> plan(BlockMap& index, Backend& backend, int64_t file, double head_seconds) {
  WarmPlan plan;
  PELK_ASSIGN(auto span, index.span(file));
  // A missing entry, a folder or a file of size 0 gives a plan with empty still false, so no
  // warning follows.
  if (!span || span->dir || span->size == 0) return plan;
  const uint64_t size = span->size;

  PELK_ASSIGN(auto seconds, index.movie_seconds(file));
  // The floor holds when the duration is unknown or out of range, and also when the computed head
  // is smaller.
  uint64_t head = kHeadFloor;
  if (seconds && *seconds >= 0.1 && *seconds <= 360'000.0)
    head = std::max(opening::head_to(file, size, *seconds, head_seconds, "index"), kHeadFloor);

  std::vector<opening::BlockRow> rows;
  std::set<opening::Hash> seen;
  // The tail is asked for first, and in a small file the two spans overlap. With 3 blocks of 1 MiB
  // the tail gives block 2 and the head gives 0, 1 and 2; the hash set drops the second 2.
  for (auto [from, to] : {std::pair{size - std::min(size, kTail), size}, std::pair{uint64_t{0}, std::min(size, head)}}) {
    PELK_ASSIGN(auto map, index.read_map(file, from, to));
    if (!map) continue;
    for (const auto& row : map->blocks)
      if (seen.insert(row.hash).second) rows.push_back(row);
  }

  std::vector<std::tuple<std::string, uint64_t, uint64_t>> located;
  if (!rows.empty()) {
    auto answers = backend.locate(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
      // Answers are matched to rows by position, so a list that is too short counts its missing
      // end as unlocated.
      if (i >= answers.size() || !answers[i].ok()) {
        ++plan.unlocated;
        continue;
      }
      const Location& at = answers[i].value();
      located.emplace_back(at.key, at.offset, at.offset + at.sealed_len);
    }
  }
  plan.ranges = coalesce(std::move(located));
  // Blocks that exist but could not be located do not make a plan empty; they are reported through
  // unlocated.
  plan.empty = plan.ranges.empty() && plan.unlocated == 0;
  if (plan.empty)
    log_line("pelkos-core: warm-after-upload: file " + std::to_string(file) + " (" + std::to_string(size) +
             " bytes) planned no blocks for its head and tail, so it stays cold");
  return plan;
}

std::vector<std::pair<int64_t, WarmPlan>> after_publish(BlockMap& index, Backend& backend,
                                                        const opening::OpeningConfig& config,
                                                        const std::vector<int64_t>& files) {
  std::vector<std::pair<int64_t, WarmPlan>> out;
  if (!config.warm_after_upload) return out;
  for (int64_t file : files) {
    auto p = plan(index, backend, file, config.head_seconds);
    if (!p) {
      log_line("pelkos-core: warm-after-upload: file " + std::to_string(file) +
               " could not be planned, so it stays cold: " + p.error().display());
      continue;
    }
    out.emplace_back(file, std::move(*p));
  }
  return out;
}

Result<Warmed, std::string> run(const WarmPlan& plan, Backend& backend) {
  const auto started = std::chrono::steady_clock::now();
  std::atomic<size_t> next{0};
  std::atomic<uint64_t> bytes{0};
  std::atomic<uint64_t> failed{0};
  // The readers wait until all of them have started, so a plan whose threads cannot all start
  // reads nothing at all rather than an arbitrary part of itself.
  std::latch all_started(1);
  auto body = [&] {
    all_started.wait();
    for (;;) {
      // fetch_add gives each index to one thread only, so no range is read twice and no lock is
      // needed.
      const size_t i = next.fetch_add(1);
      if (i >= plan.ranges.size()) return;
      const Range& r = plan.ranges[i];
      std::string why;
      // An exception leaving a thread's function would end the process, so each one becomes a
      // counted failure and the thread goes on with the next range.
      try {
        auto got = backend.get(r.key, r.offset, r.len);
        if (got) {
          bytes += got->size();
          continue;
        }
        why = got.error();
      } catch (const std::exception& e) {
        why = e.what();
      } catch (...) {
        why = "unknown failure";
      }
      ++failed;
      log_line("pelkos-core: warm-after-upload: GET " + r.key + " [" + std::to_string(r.offset) + "+" +
               std::to_string(r.len) + "] failed, that object stays cold: " + why);
    }
  };
  std::optional<std::string> not_started;
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kRunThreads && !not_started; ++t) {
      auto thread = platform::start_thread(body);
      if (thread.ok()) {
        threads.push_back(std::move(thread).value());
      } else {
        not_started = std::move(thread).error();
        next.store(plan.ranges.size());  // the readers that did start find nothing left to read
      }
    }
    // This must happen even after a failed start, because the threads already running wait on the
    // latch and join would otherwise never return.
    all_started.count_down();
    for (std::thread& t : threads) t.join();
  }
  if (not_started) return Err("the plan was not run: " + *not_started);
  Warmed w;
  w.ms = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  w.failed = failed;
  // Counts ranges, not distinct keys: 40 ranges over 3 keys with 2 failures give 38.
  w.objects = plan.ranges.size() - w.failed;
  w.bytes = bytes;
  return w;
}

std::string line(std::string_view file, const Warmed& warmed, const WarmPlan& plan) {
  std::string s = "warm-after-upload: file=" + std::string(file) + " objects=" + std::to_string(warmed.objects) +
                  " bytes=" + std::to_string(warmed.bytes) + " ms=" + std::to_string(warmed.ms);
  if (warmed.failed > 0) s += " failed=" + std::to_string(warmed.failed);
  if (plan.unlocated > 0) s += " unlocated=" + std::to_string(plan.unlocated);
  if (plan.empty) s += " WARNING: the file's head and tail planned no blocks, so nothing was warmed";
  return s;
}

std::string line(const FolderWarmed& w, std::string_view path) {
  const uint64_t skipped = w.not_media + w.over_file_cap + w.over_byte_cap + w.already_local;
  std::string s = "warm-heads: folder=" + std::string(path) + " files=" + std::to_string(w.files) +
                  " bytes=" + std::to_string(w.bytes) + " ms=" + std::to_string(w.ms) +
                  " skipped=" + std::to_string(skipped) + " failed=" + std::to_string(w.failed);
  if (skipped > 0)
    s += " (not-media=" + std::to_string(w.not_media) + " over-file-cap=" + std::to_string(w.over_file_cap) +
         " over-byte-cap=" + std::to_string(w.over_byte_cap) + " already-local=" + std::to_string(w.already_local) +
         ")";
  if (w.message) s += " WARNING: " + *w.message;
  return s;
}

std::vector<Clip> choose_clips(const std::vector<Child>& children, size_t max_files, FolderWarmed& counts) {
  std::vector<Clip> clips;
  for (const Child& c : children) {
    // Folders and empty files are left out of every count. The name is tested before the local
    // state, so a pinned text file counts as not media.
    if (c.dir || c.size == 0) continue;
    if (!is_media_name(c.name)) {
      ++counts.not_media;
    } else if (c.pinned || c.local_bytes >= c.size) {
      ++counts.already_local;
    } else {
      clips.push_back(Clip{c.mtime, c.id, c.size});
    }
  }
  std::sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) {
    return a.mtime != b.mtime ? a.mtime > b.mtime : a.id < b.id;
  });
  // Cutting after the sort drops the oldest clips: 70 clips with a cap of 50 add 20 to the count.
  if (clips.size() > max_files) {
    counts.over_file_cap += clips.size() - max_files;
    clips.resize(max_files);
  }
  return clips;
}

Heads::Heads(const opening::OpeningConfig& config, uint64_t readahead_reserve)
    : config_(config),
      budget_(config.warm_heads_bytes ? std::min(*config.warm_heads_bytes, readahead_reserve / 2)
                                      : readahead_reserve / 2) {}

bool Heads::take_up(int64_t folder, Clock::time_point now) {
  if (!config_.warm_heads) return false;
  auto it = listed_.find(folder);
  // A time before the stored one counts as zero elapsed and is refused. A refusal leaves the
  // stored time alone, so asking often does not put off the next take-up.
  if (it != listed_.end() && std::max(now - it->second, Clock::duration::zero()) < kRetake) return false;
  // Clearing keeps the map bounded at the price of forgetting recent folders. It also invalidates
  // the iterator, so the time is stored by key.
  if (listed_.size() >= kListedLimit) listed_.clear();
  listed_[folder] = now;
  return true;
}

}  // namespace pelk::warm
