// Warming media heads: planning after upload (the head and tail of each newly published file, read
// back once in coalesced ranged reads so the store has served them), running such a plan, the
// summary lines, finding where a movie box lies in a file's first bytes, and the choices of a folder
// warm (which clips, within which budget, how often).
//
// Thread-safety: plan and after_publish use the index handed in on the calling thread; run uses the
// backend from 4 threads at once; Heads belongs to one worker.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daemon/core/fetch/opening/block_map.h"
#include "daemon/core/fetch/opening/opening_config.h"
#include "daemon/core/fetch/warm/backend.h"

namespace pelk::warm {

using opening::BlockMap;
using opening::IndexResult;

inline constexpr uint64_t kRangeCap = 4'194'304;
inline constexpr uint64_t kMoovStep = 16'777'216;

// Where the "moov" box lies or may lie, from a file's first bytes and its size.
std::optional<std::pair<uint64_t, uint64_t>> moov_range(std::span<const uint8_t> head, uint64_t limit);

// Whether a name ends in ".mov", ".m4v", ".mp4" or ".mxf", ignoring ASCII case.
bool is_media_name(std::string_view name);

struct Range {
  std::string key;
  uint64_t offset = 0;
  uint32_t len = 0;
  bool operator==(const Range&) const = default;
};

struct WarmPlan {
  std::vector<Range> ranges;  // by key, then offset
  uint64_t unlocated = 0;
  bool empty = false;  // planned, yet nothing to read
};

struct Warmed {
  uint64_t ms = 0;
  uint64_t objects = 0;
  uint64_t bytes = 0;
  uint64_t failed = 0;
};

// Joins located block ranges (key, start, end) of one object into reads of at most 4 MiB.
std::vector<Range> coalesce(std::vector<std::tuple<std::string, uint64_t, uint64_t>> located);

IndexResult<WarmPlan> plan(BlockMap& index, Backend& backend, int64_t file, double head_seconds);
// Plans each file when warming after upload is on; a file that cannot be planned is logged and left out.
std::vector<std::pair<int64_t, WarmPlan>> after_publish(BlockMap& index, Backend& backend,
                                                        const opening::OpeningConfig& config,
                                                        const std::vector<int64_t>& files);
// Reads every range once with 4 threads and drops the bytes. When the 4 threads cannot all start,
// nothing is read and the answer is "the plan was not run: " and why.
Result<Warmed, std::string> run(const WarmPlan& plan, Backend& backend);
std::string line(std::string_view file, const Warmed& warmed, const WarmPlan& plan);

struct FolderWarmed {
  uint64_t ms = 0;
  std::optional<std::string> message;
  uint64_t files = 0;
  uint64_t bytes = 0;
  uint64_t not_media = 0;
  uint64_t over_file_cap = 0;
  uint64_t over_byte_cap = 0;
  uint64_t already_local = 0;
  uint64_t failed = 0;
};

std::string line(const FolderWarmed& warmed, std::string_view path);

// One entry of a listed folder, as the index lists it.
struct Child {
  int64_t id = 0;
  std::string name;
  bool dir = false;
  uint64_t size = 0;
  uint64_t mtime = 0;
  uint64_t local_bytes = 0;
  bool pinned = false;
};

struct Clip {
  uint64_t mtime = 0;
  int64_t id = 0;
  uint64_t size = 0;
};

// The media clips of a folder worth warming, newest first (ties by smaller id), at most `max_files`;
// the skipped ones counted in `counts`.
std::vector<Clip> choose_clips(const std::vector<Child>& children, size_t max_files, FolderWarmed& counts);

// The state of one drive's warm-heads worker.
class Heads {
 public:
  using Clock = std::chrono::steady_clock;
  // The byte budget of a folder warm: half the read-ahead reserve, or the configured bytes when smaller.
  Heads(const opening::OpeningConfig& config, uint64_t readahead_reserve);

  // Whether folder `folder` is taken up now: warming on, and not taken up in the last 60 s.
  bool take_up(int64_t folder, Clock::time_point now);

  uint64_t budget() const { return budget_; }
  const opening::OpeningConfig& config() const { return config_; }

 private:
  opening::OpeningConfig config_;
  std::map<int64_t, Clock::time_point> listed_;
  uint64_t budget_;
};

}  // namespace pelk::warm
