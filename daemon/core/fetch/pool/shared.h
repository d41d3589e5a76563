// The fetch pool's shared state: the four lanes of queued block requests, the ticket table (one
// ticket per wanted block however many readers wait on it), the landed blocks waiting for the
// admitter, the counters of runs and bytes in flight, and the per-file hedge allowance.
//
// Thread-safety: none of its own. The pool keeps one Shared behind one mutex (`Guarded`) and every
// member function here is called with that mutex held; nobody holds it across an object-store
// read, a cache write or a sleep other than a condition-variable wait.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "daemon/core/fetch/opening/block_map.h"
#include "daemon/core/fetch/opening/opening_config.h"
#include "daemon/core/fetch/pool/backend.h"
#include "daemon/core/fetch/prefetch/prefetcher.h"
#include "platform/result.h"

namespace pelk::pool {

using opening::BlockRow;
using opening::Hash;
using Lane = prefetch::Class;
using Clock = std::chrono::steady_clock;

inline constexpr size_t kLanes = 4;
inline size_t lane_index(Lane lane) { return static_cast<size_t>(lane); }
// "Demand", "Pinned", "Speculative" or "Warm".
const char* lane_name(Lane lane);

// One queued fetch request.
struct Queued {
  uint64_t ticket = 0;
  BlockRow row;
  bool opening = false;  // part of a file's opening range
  bool retried = false;  // failed once (verification or a multi-block GET): fetched alone
};

struct Pending {};
using Outcome = Result<Bytes, std::string>;

// The state of one wanted block.
struct Ticket {
  std::optional<int64_t> opening;  // the file whose opening it belongs to
  std::variant<Pending, Bytes, std::string> state;
  uint64_t waiters = 0;
  bool demanded = false;
  bool pinned = false;
  bool urgent = false;    // an opening block a reader needs at once
  bool fetching = false;  // landed, waiting for the admitter
  bool finished = false;
};

// A file head held back until its first frames have landed.
struct Held {
  std::vector<BlockRow> rows;
  std::vector<Hash> first_frames;
};

// A fetched block waiting for the admitter.
struct Landed {
  Bytes sealed;
  Queued request;
  Lane lane = Lane::Demand;
  // Set when the index was busy with another connection's write: the block is admitted again no
  // earlier than `retry_at`, and the failure stands once `deadline` has passed.
  std::optional<Clock::time_point> retry_at;
  std::optional<Clock::time_point> deadline;
  bool said_waiting = false;
};

struct Fetched {
  Clock::duration took{};
  uint32_t bytes = 0;
  Lane lane = Lane::Demand;
};

struct HedgeCount {
  uint32_t fired = 0;
  uint32_t won = 0;
};

struct Allowance {
  uint32_t outstanding = 0;
  Clock::time_point since;
};

// What the hedge decision of a slow GET came to.
struct HedgeVerdict {
  bool fire = false;
  bool spent_now = false;  // the allowance is spent and this is the first report of the spell
  uint32_t outstanding = 0;
  uint32_t cap = 0;
  bool opening = false;
};

inline constexpr uint64_t kUncapped = UINT64_MAX;

class Shared {
 public:
  Shared() = default;
  explicit Shared(const opening::OpeningConfig& c) : config(c) {}

  opening::OpeningConfig config;
  std::array<std::deque<Queued>, kLanes> lanes;
  std::deque<Fetched> fetches;
  std::deque<Clock::duration> latencies;
  std::deque<Landed> landed;
  Clock::duration demand_window = std::chrono::seconds(2);
  Clock::duration earn_period = std::chrono::seconds(1);
  std::optional<Clock::time_point> last_dispatch;
  Clock::duration hedge_floor = std::chrono::milliseconds(250);
  std::map<Hash, uint64_t> inflight;
  std::map<uint64_t, Ticket> tickets;
  std::map<int64_t, HedgeCount> hedge_counts;
  std::map<int64_t, Allowance> allowance;
  std::set<int64_t> spent;
  struct Unsized {
    uint64_t version = 0;
    uint64_t size = 0;
    uint32_t tries = 16;
  };
  std::map<int64_t, Unsized> unsized_heads;
  std::map<int64_t, Held> held;
  uint64_t next_ticket = 0;
  uint64_t running = 0, running_ahead = 0, running_pinned = 0, running_warm = 0;
  uint64_t pinned_bytes = 0, inflight_bytes = 0;
  uint64_t inflight_cap = 134'217'728;
  uint64_t link_cap = kUncapped;
  uint64_t hedges_fired = 0, hedges_won = 0, spent_reports = 0;
  bool warm_stopped = false;

  std::deque<Queued>& queue(Lane l) { return lanes[lane_index(l)]; }

  // The ticket for the row's block, made and queued when it has none; a Demand or Pinned join
  // promotes a request already queued in a less urgent lane. Counts no waiter.
  uint64_t join(const BlockRow& row, Lane lane);
  // The lane the ticket deserves now.
  Lane lane(uint64_t ticket, Lane asked) const;
  // One waiter takes the result; the last one removes the ticket. A missing ticket is a broken
  // invariant: throws std::logic_error("a waiter holds its ticket").
  Outcome take(uint64_t ticket);
  void abandon(uint64_t ticket);
  // Stores the result; true when the cache must now treat an evictable block as wanted.
  bool complete(uint64_t ticket, const Hash& hash, Outcome result, bool kept);
  // True when the ticket was completed now.
  bool fail(const Queued& request, Lane lane, const std::string& text);
  void forget(const Queued& request);
  std::optional<Queued> lift_warm(const BlockRow& row);
  void drop_warm();
  bool queue_opening(const std::vector<BlockRow>& rows, bool replace);
  bool release_head();
  Clock::duration hedge_after_for(const std::vector<Queued>& run) const;
  // 0 needed now, 1 part of an opening, 2 anything else.
  int admit_rank(const Landed& landed) const;

  // Puts a request of a run back at the front of its lane, taking its bytes off the in-flight
  // counts: a Pinned run's request goes to Demand when demanded; others go where `lane` says.
  void requeue_front(Queued request, Lane run_lane);
  // The hedge decision for a stretch that has waited since `start`; fires (and charges the file's
  // allowance) when due, eligible and allowed.
  HedgeVerdict decide_hedge(const std::vector<Queued>& stretch, Lane lane, Clock::time_point start,
                            Clock::time_point now);
  // The one queued request holding `ticket` in `l`, taken out of it.
  std::optional<Queued> unqueue(Lane l, uint64_t ticket);

 private:
  uint64_t new_ticket(const BlockRow& row);
  Ticket* find(uint64_t ticket);
  const Ticket* find(uint64_t ticket) const;
};

// Shared behind its mutex, owned jointly by the pool and its threads.
struct Guarded {
  std::mutex mu;
  Shared state;
};

std::string hex(const Hash& hash);

}  // namespace pelk::pool
