/*
 * Turns elapsed time, kicks and lost publication races into passes over one drive's change feed.
 * step() decides whether a pass is due; pass() checks the pinned layout, the lease and the storage
 * layout, converge() checks sign-in, gateway and credential before one sync, and read() turns the
 * outcome into conditions, the walk report and the mounting offer. A failed check records a
 * condition and leaves the retry to a later step, while a drive without a layout slot or on layout
 * 1 ends with false. The shared converging flag marks a drive not yet offered for mounting and
 * selects the busy cadence.
 */
#include "daemon/service/workers/feed/feed_worker.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/lease/lease.h"
#include "daemon/service/workers/feed/publish_stale.h"
#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service {
namespace {

// The name is used both in the message and as the state of the "gateway" condition, so a change
// from one fault to another is logged again.
std::string fault_name(reach::Fault fault) {
  switch (fault) {
    case reach::Fault::Unreachable: return "Unreachable";
    case reach::Fault::Denied: return "Denied";
    case reach::Fault::Content: return "Content";
  }
  return "Content";
}

// The last "/"-separated segment of the workspace prefix, trailing slashes dropped.
std::string workspace_name(const std::optional<std::string>& prefix) {
  if (!prefix) return {};
  std::string_view text = *prefix;
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  // For "org/w/dev-b/" the trimmed text is "org/w/dev-b", the last slash is at 5, and the result
  // is "dev-b". Text without a slash is returned whole; a prefix of slashes alone gives an empty
  // name.
  const size_t slash = text.rfind('/');
  return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

std::string secs(std::chrono::seconds s) { return std::to_string(s.count()) + "s"; }

}  // namespace

// The links are held by reference and must outlive the worker. The label is read through drive_
// because the parameter has been emptied by the move.
FeedWorker::FeedWorker(std::shared_ptr<Daemon> drive, FeedLinks& links, bool scrub_owed)
    : drive_(std::move(drive)), links_(links), scrub_owed_(scrub_owed), conditions_(drive_->label) {}

std::optional<std::string> FeedWorker::headline() const { return conditions_.headline(kFeedHeadline); }

std::chrono::seconds FeedWorker::base_cadence(Clock::time_point now) const {
  if (drive_->converging.load(std::memory_order_acquire)) return kFeedBusy;
  std::optional<Clock::time_point> used;
  {
    // Copies the instant under its lock and compares it afterwards, so the lock is held only for
    // the read.
    std::lock_guard hold(drive_->last_request.lock);
    used = drive_->last_request.value;
  }
  if (!used) return kFeedIdle;
  return now - *used < kMountInUse ? kFeedBusy : kFeedIdle;
}

// Only the first kQuickRetries unreachable passes in a row use the short retry; a longer outage
// falls back to the base cadence.
std::chrono::seconds FeedWorker::wait(Clock::time_point now) const {
  return unreachable_ >= 1 && unreachable_ <= kQuickRetries ? kFeedRetry : base_cadence(now);
}

FeedWorker::Clock::time_point FeedWorker::next_step(Clock::time_point now) const {
  // The flags are only looked at here; step() is what consumes them, so asking for the next
  // instant loses no kick.
  if (!last_pass_ || drive_->feed_kick.load(std::memory_order_acquire) ||
      drive_->race_lost.load(std::memory_order_acquire)) {
    return now;
  }
  // An overdue pass is due now, not in the past: last pass at 100 s, a wait of 30 s and now at 140
  // s give 140, not 130.
  const Clock::time_point due = std::max(now, *last_pass_ + wait(now));
  // Nothing rings the bell when the first credential lands, so the worker looks for it each
  // second rather than leaving a drive unwalked for a whole idle cadence after its sign-in.
  return awaiting_lease_ ? std::min(due, now + kFeedRetry) : due;
}

bool FeedWorker::step(Clock::time_point now) {
  // A lost publication race means the authority holds a newer version than this Mac: reading the
  // feed now takes it in without waiting out the cadence.
  const bool raced = drive_->race_lost.exchange(false, std::memory_order_acq_rel);
  // Both flags are taken before the pass, so a kick that arrives while it runs stays set for the
  // next step. `raced` stands on the right so that feed_kick is consumed even when a race was
  // lost.
  const bool kicked = drive_->feed_kick.exchange(false, std::memory_order_acq_rel) || raced;
  const std::chrono::seconds base = base_cadence(now);
  // The lease is asked for only when nothing else makes the pass due; its arrival ends the wait
  // for the first credential without regard to the cadence.
  const bool due = !last_pass_ || kicked || now - *last_pass_ >= wait(now) ||
                   (awaiting_lease_ && links_.lease().has_value());
  if (due && !pass(now, base)) return false;
  // Runs even when no pass was due, so the published headline is renewed on each step that
  // continues.
  publish_stale(drive_->authority_stale, headline(), now);
  return true;
}

bool FeedWorker::pass(Clock::time_point now, std::chrono::seconds base) {
  // Stamped before the checks, so a pass that stops early also waits out the cadence; otherwise
  // next_step() would keep answering now.
  last_pass_ = now;
  if (!drive_->layout) return false;
  const std::string& label = drive_->label;

  auto pinned = links_.pinned_layout();
  if (!pinned.ok()) {
    conditions_.set("index", "pin", "CHANGE FEED PAUSED: the drive's pinned layout cannot be read: " +
                                        pinned.error().display());
    return true;
  }
  std::optional<Leased> lease = links_.lease();
  // Makes next_step() look again after kFeedRetry at the latest, until a pass finds a lease.
  awaiting_lease_ = !lease;
  if (!lease) {
    conditions_.set("lease", "", "the change feed waits for this drive's first credential");
    return true;
  }
  conditions_.clear("lease", "a credential arrived; reading the change feed");

  std::optional<uint64_t> pin;
  // The outer dereference opens the result, the inner one the optional; an index not pinned yet
  // leaves `pin` empty for the layout check.
  if (*pinned) pin = static_cast<uint64_t>(**pinned);
  const lease::LayoutFacts facts{lease->storage_layout, lease->scope, lease->prefix, lease->write_prefix};
  auto layout = lease::check_layout(facts, drive_->id, pin);
  if (!layout.ok()) {
    conditions_.set("layout", layout.error(), "CHANGE FEED PAUSED: " + layout.error());
    return true;
  }
  // Layout 1 ends the feed for this worker, so the published headline is emptied and an owed scrub
  // starts here: offer_for_mounting() is not reached on this path.
  if (*layout == 1) {
    say(label + ": storage layout 1 has no change feed; other Macs' saves are not applied here");
    publish_stale(drive_->authority_stale, std::nullopt, now);
    if (scrub_owed_) {
      scrub_owed_ = false;
      links_.start_boot_scrub();
    }
    return false;
  }
  conditions_.clear("layout", "the lease is layout 2 again; reading the change feed");

  // Said on the first pass that gets this far and then only when the cadence changes.
  if (!announced_ || *announced_ != base) {
    say(label + ": reading the change feed every " + secs(base) + ": " +
        (base == kFeedBusy ? "a mount is using this drive, or its index is being built"
                           : "no mount has used this drive for 10 minutes"));
  }
  auto ready = links_.mount_ready();
  // A readiness that cannot be read counts as not ready. The exchange makes the line appear only
  // when the flag actually flips; offer_for_mounting() flips it back.
  if (!ready.ok() || !*ready) {
    if (!drive_->converging.exchange(true, std::memory_order_acq_rel)) {
      say(label + ": this layout-2 drive's index is empty, so it is built from the drive's heads first and is "
                  "not offered for mounting until that walk completes");
    }
  }
  converge(*lease, base);
  // Recorded even when converge() stopped at one of its checks, since the line is about the
  // cadence and not the outcome.
  announced_ = base;
  return true;
}

void FeedWorker::converge(const Leased& lease, std::chrono::seconds base) {
  if (!links_.signed_in()) {
    conditions_.set("session", "", "the change feed waits for this Mac to sign in");
    return;
  }
  conditions_.clear("session", "signed in; reading the change feed");
  if (auto connected = links_.connect(); !connected.ok()) {
    // Shares its key with the feed faults in read(), and a later successful connect does not clear
    // it; that waits until read() sees an outcome showing that the gateway answered.
    conditions_.set("gateway", "config", "CHANGE FEED OFF: " + connected.error());
    return;
  }
  if (std::optional<std::string> why = links_.unreadable()) {
    conditions_.set("credential", "", "CHANGE FEED PAUSED: no credential to read other Macs' manifests with: " + *why);
    return;
  }
  conditions_.clear("credential", "a read credential is back; reading the change feed");

  auto synced = links_.sync(lease.prefix, workspace_name(lease.write_prefix));
  if (!synced.ok()) {
    const std::string text = synced.error().display();
    // The error text is also the state, so a different error is logged while the same one
    // repeating stays silent.
    conditions_.set("index", text, "CHANGE FEED NOT APPLIED: " + text + "; asked again next poll");
    return;
  }
  conditions_.clear("index", "the change feed applies again");
  read(*synced, base);
}

void FeedWorker::read(const adopt::Synced& synced, std::chrono::seconds base) {
  const std::string& label = drive_->label;
  // Null both when nothing halted the pass and when something other than the feed did, so the
  // branches below test synced.halt as well.
  const adopt::Halt::Feed* feed = synced.halt ? synced.halt->as<adopt::Halt::Feed>() : nullptr;

  if (feed && feed->fault == reach::Fault::Unreachable && unreachable_ < std::numeric_limits<uint32_t>::max()) {
    ++unreachable_;
  } else {
    // A halt of another kind, such as a denial or a gap, also ends the run of quick retries.
    unreachable_ = 0;
    drive_->publish_nudges.fetch_add(1, std::memory_order_release);
  }

  // Set before the clear below, so a walk that begins and finishes within one pass still logs both
  // lines.
  for (const std::string& reason : synced.walks) {
    conditions_.set("walk", reason, "RESYNC: " + reason + "; walking every head of the drive");
  }
  if (!synced.walking) conditions_.clear("walk", "the resync walk finished: every head of the drive is walked");

  const adopt::Applied& a = synced.applied;
  // A pass that only deferred versions writes no line; the deferred count is added when something
  // was applied.
  if (a.recorded + a.resolved + a.retried != 0) {
    say(label + ": applied " + std::to_string(a.recorded) + " change(s) from other Macs (" +
        std::to_string(a.resolved) + " resolved against local work, " + std::to_string(a.retried) +
        " deferred version(s) applied); " + std::to_string(a.deferred) +
        " deferred behind local work or an unknown folder");
  }

  if (a.stuck != 0 && a.first_stuck) {
    const adopt::Refused& first = *a.first_stuck;
    const std::string path = links_.path_of(first.public_id).value_or(first.public_id);
    // With the first stuck version at seq 4 and one stuck in all, the state is "4:1"; a second one
    // makes it "4:2" and is logged anew.
    conditions_.set("stuck", std::to_string(first.seq) + ":" + std::to_string(a.stuck),
                    std::to_string(a.stuck) +
                        " deferred version(s) STUCK: they no longer verify, the feed is past them, and only a fix "
                        "brings them back; the first is " + path + " v" + std::to_string(first.version) +
                        " (seq " + std::to_string(first.seq) + "): " + first.reason);
  } else if (!synced.halt) {
    conditions_.clear("stuck", "no deferred version is stuck any more");
  }

  constexpr std::string_view kGatewayBack = "the change feed answers again";
  constexpr std::string_view kGapBack = "the feed's pages are in order again";
  constexpr std::string_view kFetchBack = "manifests fetch again";
  // The checks form a ladder: gateway, page order, manifest fetch, integrity. A halt at one rung
  // clears the rungs before it, since the pass got past them, and leaves later ones alone, since
  // it says nothing about them. A fetch halt thus clears "gateway" and "gap" but keeps
  // "integrity".
  if (!synced.halt) {
    conditions_.clear("gateway", kGatewayBack);
    conditions_.clear("gap", kGapBack);
    conditions_.clear("fetch", kFetchBack);
    conditions_.clear("integrity", "the refused version verifies now, or was superseded; the feed moves on");
  } else if (feed) {
    conditions_.set("gateway", fault_name(feed->fault),
                    "CHANGE FEED UNREACHABLE (" + fault_name(feed->fault) + "): " + feed->message +
                        "; other Macs' changes are not applied here until it answers, asked every " + secs(base));
  } else if (auto* gap = synced.halt->as<adopt::Halt::Gap>()) {
    const std::string from = std::to_string(gap->cursor_seq);
    // The empty state means that a gap with other numbers, while this one is set, is not logged
    // again and the first numbers stay.
    conditions_.set("gap", "",
                    "the feed skipped from seq " + from + " to " + std::to_string(gap->first_seq) +
                        "; the gateway's log is gapless, so something between is reordering its replies; asked "
                        "again from " + from);
    conditions_.clear("gateway", kGatewayBack);
  } else if (auto* fetch = synced.halt->as<adopt::Halt::Fetch>()) {
    conditions_.set("fetch", "", "a manifest could not be fetched, so that page is not applied yet: " + fetch->text);
    conditions_.clear("gateway", kGatewayBack);
    conditions_.clear("gap", kGapBack);
  } else if (auto* refused = synced.halt->as<adopt::Halt::Refused>()) {
    const adopt::Refused& r = refused->change;
    conditions_.set("integrity", std::to_string(r.seq),
                    "another Mac's version " + std::to_string(r.version) + " of " + r.public_id + " (feed seq " +
                        std::to_string(r.seq) + ") is REFUSED: " + r.reason +
                        ". Nothing from it on is applied and the feed holds there until it verifies");
    conditions_.clear("gateway", kGatewayBack);
    conditions_.clear("gap", kGapBack);
    conditions_.clear("fetch", kFetchBack);
  }

  // Tried after a halted pass too, because whether a report is due comes from the index and not
  // from this pass.
  report_walk();

  // ring() has an effect, so it stands last and is called only when the feed's message says
  // revoked; without a live client it answers false and nothing is logged.
  if (feed && gateway::revoked(feed->message) && links_.ring()) {
    say(label + ": the gateway told the change feed this Mac is REVOKED; asking the lease worker to re-mint now, "
                "so the credential in hand is dropped within a tick rather than at its next refresh");
  }
  offer_for_mounting();
}

void FeedWorker::report_walk() {
  auto due = links_.walk_report_due();
  if (!due.ok()) {
    const std::string text = due.error().display();
    conditions_.set("walk-report", text, "WALK NOT REPORTED: the index cannot say whether one is due: " + text);
    return;
  }
  // A good result holding no number means that no report is owed.
  if (!*due) return;
  const uint64_t n = **due;
  const std::string label = drive_->label;
  auto answer = links_.report_walk(n);
  if (!answer.ok()) {
    conditions_.set("walk-report", answer.error(),
                    "WALK NOT REPORTED under incarnation " + std::to_string(n) + ": " + answer.error() +
                        "; the authority keeps collection stopped on this drive until it is, and it is asked again "
                        "next poll");
    return;
  }
  // A number here is the drive's current incarnation: a report for 3 answered with 5 gives the
  // state "fenced:3:5".
  if (*answer) {
    // Not recorded: the report stays owed until the walk that follows replaces it, and is sent
    // again meanwhile; the answer is said once per incarnation it names.
    conditions_.set("walk-report", "fenced:" + std::to_string(n) + ":" + std::to_string(**answer),
                    "the walk under incarnation " + std::to_string(n) + " was not reported: the drive is at " +
                        std::to_string(**answer) + " now, and the walk that follows owes its own report");
    return;
  }
  say(label + ": reported its walk under incarnation " + std::to_string(n) + ": nothing it holds is unpublished");
  // Marked as reported only after the gateway accepted it. If this write fails the report is sent
  // again, so the gateway can receive the same incarnation more than once.
  auto recorded = links_.walk_reported(n);
  if (!recorded.ok()) {
    const std::string text = recorded.error().display();
    conditions_.set("walk-report", text, "WALK REPORTED but not recorded here: " + text + "; it is sent again");
    return;
  }
  conditions_.clear("walk-report", "the walk report went through");
}

void FeedWorker::offer_for_mounting() {
  auto ready = links_.mount_ready();
  if (!ready.ok() || !*ready) return;
  // The exchange announces the offer only when the flag was up; a drive that was ready from the
  // start passes silently.
  if (drive_->converging.exchange(false, std::memory_order_acq_rel)) {
    say(drive_->label + ": every head walked; the drive is offered for mounting");
  }
  // The flag is read again because it is shared and may have been raised since. Clearing
  // scrub_owed_ first keeps this worker to one boot scrub.
  if (scrub_owed_ && !drive_->converging.load(std::memory_order_acquire)) {
    scrub_owed_ = false;
    links_.start_boot_scrub();
  }
}

}  // namespace pelk::service
