/*
 * Reports the project files this Mac holds open for writing, and its own uploads, to the gateway,
 * and keeps the answer in the drive's presence record for the client operations. A thread loop
 * sleeps on the drive's bell until the time next_step gives and then calls step, which decides
 * whether a run is due. A failed run leaves its reason in that record, and a later run tries
 * again. A reply can also show that the feed has moved on, which wakes the feed worker.
 */
#include "daemon/service/workers/presence/presence_worker.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

#include "daemon/core/publication/adopt/state.h"
#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/drives/credentials/layout_slot.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/workers/presence/project_file.h"
#include "daemon/service/workers/presence/report.h"
#include "daemon/service/workers/uploads/others_uploads.h"
#include "daemon/service/workers/uploads/own_uploads.h"
#include "daemon/service/workers/upkeep/worker_thread.h"

namespace pelk::service::presence {
namespace {

constexpr std::chrono::seconds kEvery{1};
// A nudge shortens the wait after the last run from 1 s to 500 ms, not to zero, so a burst of
// nudges gives at most about two runs a second.
constexpr std::chrono::milliseconds kKickedAfter{500};
constexpr std::chrono::seconds kMountInUse{60};
constexpr std::chrono::seconds kUploadsEvery{5};
constexpr std::string_view kKey = "presence";

uint64_t unix_ms_now() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

// Compares position by position, so both lists must be in the order run sorts them into; the same
// files in another order would count as a change.
bool same_files(const std::vector<gateway::FileReport>& a, const std::vector<gateway::FileReport>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.file == y.file && x.since == y.since; });
}

}  // namespace

bool feed_hint_disabled() {
  // Read once, at the first call, so a later change of the environment has no effect and the line
  // is logged at most once. Values other than exactly "1" leave the hint on.
  static const bool disabled = [] {
    const char* value = std::getenv("PELKOS_NO_FEED_HINT");
    const bool on = value != nullptr && std::string_view(value) == "1";
    if (on) {
      say("pelkos-daemon: PELKOS_NO_FEED_HINT=1: a presence reply's feed position is ignored; the feed worker reads "
          "on its ordinary poll cadence only");
    }
    return on;
  }();
  return disabled;
}

PresenceWorker::PresenceWorker(std::shared_ptr<Daemon> drive, index::Index index)
    : drive_(std::move(drive)), index_(std::move(index)), key_(drive_->key), conditions_(drive_->label) {}

bool PresenceWorker::step(Clock::time_point now) {
  // Taken in one exchange, so a nudge that lands after it stays set for the next step.
  const bool kicked = drive_->presence_nudge.exchange(false, std::memory_order_acq_rel);
  const bool due = !last_run_ || now - *last_run_ >= kEvery || (kicked && now - *last_run_ >= kKickedAfter);
  if (!due) {
    // Too soon after the last run: the kick waits for its turn.
    if (kicked) drive_->presence_nudge.store(true, std::memory_order_release);
    return true;
  }
  // Set before the run, so a run that fails also waits its turn.
  last_run_ = now;
  return run(now);
}

Clock::time_point PresenceWorker::next_step(Clock::time_point now) const {
  if (!last_run_) return now;
  const bool kicked = drive_->presence_nudge.load(std::memory_order_acquire);
  return std::max(now, *last_run_ + (kicked ? std::chrono::duration_cast<Clock::duration>(kKickedAfter)
                                            : std::chrono::duration_cast<Clock::duration>(kEvery)));
}

void PresenceWorker::unknown(const std::string& kind, const std::string& sentence) {
  conditions_.set(kKey, kind, "PRESENCE UNKNOWN: " + sentence);
  std::lock_guard<std::mutex> hold(drive_->presence.lock);
  // Earlier holds stay in the record, but readers look at the error first and do not use them.
  drive_->presence.value.error = sentence;
}

bool PresenceWorker::run(Clock::time_point now) {
  const std::string& label = drive_->label;
  std::vector<opens::FileHold> writing;
  {
    std::lock_guard<std::mutex> hold(drive_->opens.lock);
    writing = drive_->opens.value.writing(now);
  }
  std::vector<gateway::FileReport> files;
  std::optional<std::string> unreadable;
  for (const opens::FileHold& held : writing) {
    const auto id = static_cast<int64_t>(held.file);
    auto entry = index_.entry(id);
    if (!entry.ok()) {
      // A list cut short here would leave out open projects, so the run ends without a report.
      unreadable = entry.error().display();
      break;
    }
    if (!*entry || !is_project_file((*entry)->name, (*entry)->dir)) continue;
    auto public_id = index_.public_id(id);
    if (!public_id.ok()) {
      unreadable = public_id.error().display();
      break;
    }
    if (*public_id) files.push_back(gateway::FileReport{std::move(**public_id), held.hold.since});
  }
  if (unreadable) {
    unknown("index", "this Mac's own open projects cannot be read from its index: " + *unreadable);
    return true;
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.file != b.file ? a.file < b.file : a.since < b.since;
  });

  auto mine = uploads::mine(index_, key_, tracks_, label, uploads::Now{unix_ms_now(), now}, &here_seen_);
  if (!mine) return true;
  std::optional<Leased> lease = drive_->layout ? drive_->layout->get() : std::nullopt;
  if (!lease || !lease->write_prefix) mine->clear();

  std::optional<Clock::time_point> used;
  {
    std::lock_guard<std::mutex> hold(drive_->last_request.lock);
    used = drive_->last_request.value;
  }
  const bool in_use = used && now - *used < kMountInUse;
  // An idle drive reports when its files or uploads changed, or when it has uploads and 5 s have
  // passed: with an unchanged upload reported at 10 s, a run at 13 s is skipped and one at 15 s
  // reports.
  if (!in_use && reported_ && same_files(files, reported_->files) && uploads::same(*mine, reported_->uploads) &&
      (mine->empty() || now - reported_->at < kUploadsEvery)) {
    return true;
  }

  if (!drive_->gateway_url) {
    say(label + ": PRESENCE OFF: PELK_GATEWAY_URL is unset, so other Macs' open projects show as unknown");
    std::lock_guard<std::mutex> hold(drive_->presence.lock);
    drive_->presence.value.error = "presence is off: this Mac has no control plane";
    // The one place run returns false, which ends the worker's loop; the other failures return
    // true and are tried again.
    return false;
  }
  std::optional<Session> signed_in = session().held();
  if (!signed_in) {
    unknown("session", "this Mac has not signed in");
    return true;
  }

  // The answer's age counts from here, so a report that takes 3 s is already 3 s old when stored
  // and stays fresh for 7 s more.
  const Clock::time_point started = now;
  auto answer = report(*drive_->gateway_url, signed_in->token, drive_->id, files, *mine);
  if (!answer.ok()) {
    unknown(answer.error().kind, answer.error().sentence);
    return true;
  }
  {
    std::lock_guard<std::mutex> hold(drive_->presence.lock);
    drive_->presence.value.holds = answer->holds;
    drive_->presence.value.answered_at = started;
    drive_->presence.value.error.reset();
  }
  // Only a successful report becomes the base for comparison, so a change sent in a failed one
  // still counts as a change at the next run.
  reported_ = Reported{std::move(files), std::move(*mine), now};
  conditions_.clear(kKey, "presence answers again");
  take_answer(*answer, started);
  return true;
}

bool PresenceWorker::reconciling() {
  if (drive_->converging.load(std::memory_order_acquire)) return false;
  auto state = adopt::state(index_.conn());
  return state.ok() && state->cursor.has_value();
}

void PresenceWorker::take_answer(const gateway::PresenceReply& answer, Clock::time_point) {
  if (answer.uploads) {
    uploads::kept_out(answer.ignored, tracks_, drive_->label);
  }
  uploads::listed(index_, key_, drive_->label, answer.uploads, answer.unreadable_uploads, answer.uploads && reconciling(),
                  tracks_, static_cast<int64_t>(unix_ms_now()));
  if (!answer.feed || feed_hint_disabled()) return;
  auto state = adopt::state(index_.conn());
  if (!state.ok() || !state->cursor) return;
  // A different incarnation kicks whatever the numbers; within the same one, seq 5 against top 7
  // kicks and 7 against 7 does not.
  if (state->incarnation != answer.feed->inc || state->seq < answer.feed->top) {
    // Set before the ring, so the feed worker finds the kick when the bell wakes it.
    drive_->feed_kick.store(true, std::memory_order_release);
    drive_->bell.ring();
  }
}

void run_presence_worker(std::shared_ptr<Daemon> drive, index::Index index) {
  PresenceWorker worker(drive, std::move(index));
  bool going = true;
  uint64_t rings = drive->bell.rings();
  // The first run waits one step, as the drive's other starts settle.
  Clock::time_point until = Clock::now() + kStep;
  while (going) {
    // A ring only ends the sleep early; step still decides whether a run is due.
    rings = drive->bell.wait(rings, until);
    run_step(drive->label, "presence", [&] { going = worker.step(Clock::now()); });
    until = worker.next_step(Clock::now());
  }
}

}  // namespace pelk::service::presence
