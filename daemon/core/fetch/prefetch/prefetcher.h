// Prefetcher: which blocks a drive should fetch ahead of its readers. It tells apart up to 8
// readers at once, sequential ones and ones that skip through a file with a regular stride, learns
// their pace and the link's round trip and throughput, and plans about one round trip of blocks
// for each, no more than the read-ahead window allows. It does no input or output itself.
//
// Thread-safety: none of its own; the fetch pool keeps it behind a lock, and plan uses the index
// handed in under that index's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "daemon/core/fetch/opening/block_map.h"

namespace pelk::prefetch {

using opening::BlockMap;
using opening::BlockRow;
using opening::IndexResult;
using Clock = std::chrono::steady_clock;

// The lanes of the fetch pool, most urgent first.
enum class Class : uint8_t { Demand, Pinned, Speculative, Warm };

struct PrefetchConfig {
  Clock::duration latency = std::chrono::milliseconds(40);  // first round-trip estimate
  uint64_t max_window = 268'435'456;
  double rate = 8'780'800.0;  // first throughput estimate, bytes per second
  uint32_t min_blocks = 2;    // below 2 counts as 2
  float depth_factor = 1.5f;
  float confidence_step = 0.2f;
  float smoothing = 0.2f;  // weight of a new sample in every moving average
  uint32_t block_bytes = 351'232;

  // The daemon's settings for a drive whose cache may hold `cache_limit` bytes.
  static PrefetchConfig for_cache(uint64_t cache_limit);
  // Twice the larger of the window's ceiling and its floor: the cache's read-ahead reserve.
  uint64_t readahead_reserve() const;
  uint64_t floor() const;
};

enum class StreamKind : uint8_t { Sequential, Strided };

struct ReadStream {
  StreamKind kind = StreamKind::Sequential;
  uint64_t stride = 0;
  std::optional<double> interval;  // seconds between requests, smoothed
  Clock::time_point last_at;
  int64_t file = 0;
  uint64_t end = 0;  // the furthest byte any request reached
  uint64_t start = 0;
  uint32_t len = 0;
  uint32_t hits = 0;
  float confidence = 0.0f;
  bool interleaved = false;
};

// The last plan made for the front stream.
struct FrontPlan {
  int64_t file = 0;
  uint64_t from = 0;   // the first planned offset
  uint64_t until = 0;  // servable up to here once the plan is fetched
  bool short_of_goal = false;
};

class Prefetcher {
 public:
  explicit Prefetcher(const PrefetchConfig& config);

  // The link's read-ahead cap for the next observation, clamped to [floor, max_window].
  void set_cap(uint64_t link_cap);
  void observe_request(int64_t file, uint64_t offset, uint32_t len, bool waited, Clock::time_point now);
  // The fetches that keep the detected readers supplied, each block once.
  IndexResult<std::vector<BlockRow>> plan(BlockMap& index);
  // A completed fetch's duration and size, folded into the averages.
  void fetch_done(Clock::duration took, uint64_t bytes);
  // Prefetched blocks were dropped for want of reserve: stop doubling and halve the window.
  void reserve_short();

  const std::vector<ReadStream>& streams() const { return streams_; }
  double window() const { return window_; }
  uint64_t cap() const { return cap_; }
  double rate_avg() const { return rate_avg_; }
  double latency_avg() const { return latency_avg_; }
  double size_avg() const { return size_avg_; }
  uint64_t last_depth() const { return last_depth_; }
  uint64_t capped_plans() const { return capped_plans_; }
  const std::optional<FrontPlan>& front_plan() const { return front_plan_; }

 private:
  // Blocks from the one covering `end` to end + the stream's depth; answers the goal and depth.
  IndexResult<void> plan_sequential(BlockMap& index, const ReadStream& s, bool front, std::vector<BlockRow>& out);

  PrefetchConfig config_;
  uint64_t floor_;
  std::vector<ReadStream> streams_;  // most recent first, at most 8
  uint64_t cap_;
  double window_;
  double latency_avg_;
  double rate_avg_;
  double size_avg_;
  std::optional<Clock::time_point> last_request_at_;
  std::optional<Clock::time_point> rate_window_start_;
  uint64_t rate_bytes_ = 0;
  bool slow_start_ = true;
  uint64_t last_depth_ = 0;
  uint64_t capped_plans_ = 0;
  bool capped_warned_ = false;
  std::optional<FrontPlan> front_plan_;
};

}  // namespace pelk::prefetch
