/*
 * Each step takes the client that can sign now, notices a replaced credential, takes the drive's
 * two flags, and probes if one is wanted and no back-off forbids it. The outcome goes into the
 * drive's Reach record, whose key_unproven decides whether the next probe is signed. next_step
 * reads the same flags and last-request instant to tell the thread how long it may wait.
 */
#include "daemon/service/workers/reach/reach_worker.h"

#include <algorithm>
#include <string>
#include <utility>

#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service {
namespace {

using s3::R2Error;

bool outage_status(uint16_t status) {
  return status == 408 || status == 429 || (status >= 300 && status <= 399) || (status >= 500 && status <= 599);
}

// A signed probe's failure that says something about the key or the store: no answer, a refusal of
// the credential, or an outage.
bool verdict_or_outage(const R2Error& e) {
  if (e.kind == R2Error::Kind::Http) return true;
  if (e.kind != R2Error::Kind::Status) return false;
  return e.status == 401 || e.status == 403 || outage_status(e.status);
}

}  // namespace

// Content covers the rest, such as a 404 or a configuration error: the failure tells of neither an
// outage nor a refused key.
reach::Fault probe_fault(const R2Error& e) {
  if (e.kind == R2Error::Kind::Http) return reach::Fault::Unreachable;
  if (e.kind == R2Error::Kind::Status) {
    if (outage_status(e.status)) return reach::Fault::Unreachable;
    if (e.status == 401 || e.status == 403) return reach::Fault::Denied;
  }
  return reach::Fault::Content;
}

ReachWorker::ReachWorker(std::shared_ptr<Daemon> drive, ReachLinks& links)
    : drive_(std::move(drive)), links_(links), reach_(*drive_->reach) {}

std::optional<std::chrono::seconds> ReachWorker::back_off() const {
  if (!not_before_) return std::nullopt;
  return last_wait_;
}

// An asked probe skips the use, silence and spacing tests. Otherwise all three must pass: with a
// use 29 s ago, 2 s of silence and the last probe 2 s back it probes; at 30 s since the use it
// does not.
bool ReachWorker::wanted(bool asked, Clock::time_point now, const lease::Client& client) const {
  if (asked) return true;
  std::optional<Clock::time_point> used;
  {
    std::lock_guard hold(drive_->last_request.lock);
    used = drive_->last_request.value;
  }
  if (!used || now - *used >= kProbeWhileUsed) return false;
  if (links_.silent_for(client) < kProbeGap) return false;
  return !last_probe_ || now - *last_probe_ >= kProbeGap;
}

ReachWorker::Clock::time_point ReachWorker::next_step(Clock::time_point now) const {
  if (drive_->recheck_asked.load(std::memory_order_acquire) || drive_->recheck_for_pins.load(std::memory_order_acquire)) {
    return now;
  }
  std::optional<Clock::time_point> used;
  {
    std::lock_guard hold(drive_->last_request.lock);
    used = drive_->last_request.value;
  }
  return now + (used && now - *used < kProbeWhileUsed ? std::chrono::duration_cast<Clock::duration>(kReachStep)
                                                      : std::chrono::duration_cast<Clock::duration>(kIdleLook));
}

void ReachWorker::step(Clock::time_point now) {
  std::optional<lease::Client> client = links_.signable();
  if (!client) {
    // Forgetting the client makes the next one count as replaced, even if it is the same object.
    remembered_.reset();
    return;
  }
  // Clients are shared pointers, so this compares identity: a new object counts as a new
  // credential even with equal keys. The first step also lands here.
  if (!remembered_ || *remembered_ != *client) {
    reach_.credential_replaced(now);
    forget_back_off();
  }
  const bool unproven = reach_.key_unproven();
  // The back-off concerns signed probes alone, so a key proven by other means ends it.
  if (!unproven) forget_back_off();
  remembered_ = client;

  // Both flags are swapped before either is tested, so one probe serves both and neither is left
  // behind to cause a second.
  const bool recheck = drive_->recheck_asked.exchange(false, std::memory_order_acq_rel);
  const bool nudge = drive_->recheck_for_pins.exchange(false, std::memory_order_acq_rel);
  if (!wanted(recheck || nudge, now, *client)) return;
  // The flags are already taken, so a request that falls inside the back-off is used up without a
  // probe.
  if (unproven && not_before_ && now < *not_before_) return;

  const std::string& label = drive_->label;
  if (recheck) say(label + ": asked to re-check the backend now (the Mac woke or its network path changed)");
  last_probe_ = now;
  const reach::ReachState before = reach_.state(now).state;

  auto probed = links_.probe(*client, unproven);
  if (probed.ok()) {
    if (unproven) {
      forget_back_off();
      reach_.ok(now);
    } else {
      reach_.answered(now);
    }
  } else if (!unproven || verdict_or_outage(probed.error())) {
    forget_back_off();
    reach_.fail(probe_fault(probed.error()), 0, "probe: " + probed.error().text(), now);
  } else {
    // The first wait is 30 s and each later one doubles up to the limit: after 480 s, 960 is cut
    // to 600.
    last_wait_ = not_before_ ? std::min(last_wait_ * 2, std::chrono::seconds(kLongestBackOff)) : kFirstBackOff;
    not_before_ = now + last_wait_;
    say(label + ": the backend answered a signed probe with neither a verdict on this Mac's key nor an outage, so "
                "the drive stays " + std::string(reach::state_name(before)) + " and the next one waits " +
        std::to_string(last_wait_.count()) + "s: " + probed.error().text());
  }

  const reach::ReachView after = reach_.state(now);
  // Compares the state alone, so a probe that changes just the message is not logged.
  if (after.state != before) {
    say(label + ": probe moved the backend from " + std::string(reach::state_name(before)) + " to " +
        std::string(reach::state_name(after.state)) + (after.message ? ": " + *after.message : std::string()));
  }
}

}  // namespace pelk::service
