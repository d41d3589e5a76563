// The change-feed worker of a drive leased through the gateway: on a cadence that follows whether a
// mount uses the drive, it checks that the drive can be read (a lease, a layout that agrees with
// the one pinned, a sign-in, a credential), runs one convergence pass over the gateway's feed,
// reports a finished heads walk, and says through its conditions what holds the feed back. It also
// decides when a drive whose index is being built is offered for mounting.
//
// Thread-safety: one worker per drive, stepped by one thread. It shares with other threads only
// the drive's atomic flags and counters, its last-request instant (held only to copy it) and the
// authority-staleness record (held only to write it).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "daemon/service/workers/feed/conditions.h"
#include "daemon/service/workers/feed/feed_links.h"
#include "daemon/service/serve/fleet/drive.h"

namespace pelk::service {

inline constexpr std::chrono::milliseconds kFeedStep{250};
inline constexpr std::chrono::seconds kFeedBusy{3};
inline constexpr std::chrono::seconds kFeedIdle{50};
inline constexpr std::chrono::seconds kFeedRetry{1};
// A mount that used the drive less than this long ago keeps the busy cadence.
inline constexpr std::chrono::seconds kMountInUse{600};
// Passes after an unreachable gateway that come at the retry cadence.
inline constexpr uint32_t kQuickRetries = 3;

// The conditions that make the headline, first first.
inline constexpr std::string_view kFeedHeadline[] = {"session", "lease", "credential", "gateway", "layout",
                                                      "index",   "integrity", "fetch", "gap"};

class FeedWorker {
 public:
  using Clock = std::chrono::steady_clock;

  // `scrub_owed`: the drive start left the boot scrub to this worker, to run once the drive is
  // offered for mounting.
  FeedWorker(std::shared_ptr<Daemon> drive, FeedLinks& links, bool scrub_owed);

  // One step: takes a kick, and runs a pass when one is due. Answers false once the worker has
  // ended (no lease slot, or a layout-1 lease).
  bool step(Clock::time_point now);
  // When the next pass is due by the cadence as it stands at `now`: now before the first pass or
  // while a kick or a lost race waits, and at most a second away while the drive waits for its
  // first credential. Between steps the thread waits on the drive's bell until then; a kick, a lost
  // race or a mount coming back to the drive rings it.
  Clock::time_point next_step(Clock::time_point now) const;

  const Conditions& conditions() const { return conditions_; }
  std::optional<std::string> headline() const;

 private:
  std::chrono::seconds base_cadence(Clock::time_point now) const;
  // The time between passes at `now`: the retry cadence after an unreachable gateway, else the base.
  std::chrono::seconds wait(Clock::time_point now) const;
  bool pass(Clock::time_point now, std::chrono::seconds base);
  void converge(const Leased& lease, std::chrono::seconds base);
  void read(const adopt::Synced& synced, std::chrono::seconds base);
  void report_walk();
  void offer_for_mounting();

  std::shared_ptr<Daemon> drive_;
  FeedLinks& links_;
  bool scrub_owed_;
  Conditions conditions_;
  std::optional<Clock::time_point> last_pass_;
  std::optional<std::chrono::seconds> announced_;
  uint32_t unreachable_ = 0;
  // The last pass found no lease: the next step runs a pass as soon as one is in the slot.
  bool awaiting_lease_ = false;
};

}  // namespace pelk::service
