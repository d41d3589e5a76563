// The reachability worker: keeps a mounted drive's reachability state current while nothing reads
// it. It probes the store after 2 s of silence while a mount used the drive in the last 30 s (or
// at once when asked to re-check or nudged), and while this Mac's key is unproven it sends a signed
// probe whose answer proves or refuses the key; an answer that is neither backs the signed probe
// off 30, 60 ... 600 s.
//
// Thread-safety: one worker per drive, stepped by one thread. The drive's flags are taken by atomic
// swaps, its last-request instant is held only to copy it, and no lock is held while probing.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "daemon/core/fetch/reach/reach.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/workers/reach/reach_links.h"

namespace pelk::service {

inline constexpr std::chrono::milliseconds kReachStep{250};
inline constexpr std::chrono::milliseconds kProbeLimit{2000};
// A mount that used the drive less than this long ago keeps it probed.
inline constexpr std::chrono::seconds kProbeWhileUsed{30};
// Probes stay at least this far apart, and wait for the store to be this silent.
inline constexpr std::chrono::seconds kProbeGap{2};
inline constexpr std::chrono::seconds kFirstBackOff{30};
inline constexpr std::chrono::seconds kLongestBackOff{600};
// While no mount uses the drive the thread looks this often, for a credential replaced or refused
// meanwhile; a re-check, a nudge or a mount's request rings the bell and ends the wait at once.
inline constexpr std::chrono::seconds kIdleLook{1};

// Unreachable for no answer and 408, 429, 300-399, 500-599; Denied for 401 and 403; Content else.
reach::Fault probe_fault(const s3::R2Error& e);

class ReachWorker {
 public:
  using Clock = std::chrono::steady_clock;

  ReachWorker(std::shared_ptr<Daemon> drive, ReachLinks& links);

  // One step: probes when one is wanted.
  void step(Clock::time_point now);
  // When the next step is due: 250 ms on while a mount used the drive in the last 30 s (the store's
  // silence is measured, not told) or a re-check waits, else kIdleLook on. Between steps the
  // thread waits on the drive's bell until then.
  Clock::time_point next_step(Clock::time_point now) const;

  // The wait of the signed-probe back-off pending now; none when none is.
  std::optional<std::chrono::seconds> back_off() const;

 private:
  bool wanted(bool asked, Clock::time_point now, const lease::Client& client) const;
  void forget_back_off() {
    not_before_.reset();
    last_wait_ = std::chrono::seconds{0};
  }

  std::shared_ptr<Daemon> drive_;
  ReachLinks& links_;
  reach::Reach& reach_;
  std::optional<lease::Client> remembered_;
  std::optional<Clock::time_point> last_probe_;
  std::optional<Clock::time_point> not_before_;
  std::chrono::seconds last_wait_{0};
};

}  // namespace pelk::service
