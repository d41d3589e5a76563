/*
 * Each attach_again has swap_stores re-open and install the stores under the drive's attach lock,
 * then acts on the outcome with that lock released: log lines, watch table changes and follow-up
 * work. A re-open that outlasts its bound is parked in the drive's watch entry, and the next call
 * looks there before starting another, so a hung disk gathers no pile of jobs. The said marks in
 * the same entry keep repeated tries from repeating their log lines.
 */
#include "daemon/service/workers/away/attach.h"

#include <algorithm>
#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/service/workers/away/bounded.h"
#include "daemon/service/workers/away/disk_calls.h"
#include "daemon/service/workers/away/reconcile.h"
#include "daemon/service/workers/away/watch.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/readiness/weighing.h"

namespace pelk::service::away {
namespace {

using stores::PreviousState;


std::string still_running(const std::string& what, int64_t seconds) {
  return what + " started " + std::to_string(seconds) + " s ago has not come back; no other is started until it does";
}

// Clears "Use this Mac" now that the disk is back; answers whether the record was written.
bool fallback_off(Daemon& drive) {
  // A failed write and a record left as it was both answer false, and the caller then skips its
  // second attach.
  auto wrote = stores::Storage::update(drive.root, stores::change::set_fallback(false));
  if (!wrote.ok()) {
    say_about(drive.label, "\"Use this Mac\" could not be turned off (" + kind_of(wrote.error()) +
                       "); it is tried again when the disk next comes back");
    return false;
  }
  if (*wrote) say_about(drive.label, "\"Use this Mac\" turned itself off; what it kept on this Mac moves onto the disk");
  return *wrote;
}

// Steps 2 to 8 of a re-attach, under the drive's attach lock.
Outcome swap_stores(Daemon& drive) {
  DiskCalls& calls = disk_calls();
  auto mounts = mounts_now(drive);
  if (!mounts) return Outcome::Unchanged;
  // A volume set aside may still be mounted, so without this filter the open below could find the
  // store on it again.
  with(drive.root, [&](Watch& w) {
    std::erase_if(*mounts, [&](const stores::volume::Mount& m) {
      return std::any_of(w.set_aside.begin(), w.set_aside.end(), [&](const auto& a) { return a.first == m.fsid; });
    });
  });
  const std::string root = drive.root;
  const cipher::Key key = drive.key;

  std::optional<Parked<IoResult<stores::Stores>>> parked;
  // Taken out of the table so the job is looked at without the watch lock. The attach lock keeps
  // another call from finding the slot empty meanwhile and starting a second open.
  with(drive.root, [&](Watch& w) { parked = std::exchange(w.swap, std::nullopt); });
  if (parked) {
    // A zero wait only polls. A job that has ended by now is dropped with its answer, which rests
    // on the mounts listed when it started, and a new open runs below.
    auto look = look_at(*parked, std::chrono::nanoseconds(0));
    if (look.state == Look<IoResult<stores::Stores>>::State::Running) {
      const int64_t age = whole_seconds(parked->started, calls.now());
      // Put back so the next call finds it; the age is worked out first because this moves the job
      // away.
      with(drive.root, [&](Watch& w) { w.swap = std::move(parked); });
      if (say_once(drive.root, Said::StillRunning)) say_about(drive.label, still_running("finding this drive's stores again", age));
      if (say_once(drive.root, Said::AttachFailed)) {
        say_about(drive.label, "attaching this drive's stores did not finish in " +
                           std::to_string(kSwapBound.count()) +
                           " s; it keeps the ones it has until a try succeeds");
      }
      return Outcome::Unchanged;
    }
  }
  forget(drive.root, Said::StillRunning);
  auto open = calls.open;
  // The job owns copies of all it uses, because after the bound it goes on running when this call
  // has returned.
  auto job = start_bounded<IoResult<stores::Stores>>(
      [open, root, key, mounts = *mounts] { return open(root, key, mounts); }, calls.now());
  auto look = look_at(job, calls.swap_bound);
  if (look.state != Look<IoResult<stores::Stores>>::State::Answered) {
    // Only a job still running is parked. One that ended without an answer leaves the slot empty,
    // so the next call starts afresh.
    if (look.state == Look<IoResult<stores::Stores>>::State::Running) {
      with(drive.root, [&](Watch& w) { w.swap = std::move(job); });
    }
    if (say_once(drive.root, Said::AttachFailed)) {
      say_about(drive.label, "attaching this drive's stores did not finish in " +
                         std::to_string(kSwapBound.count()) +
                         " s; it keeps the ones it has until a try succeeds");
    }
    return Outcome::Unchanged;
  }
  if (!look.answer->ok()) {
    if (say_once(drive.root, Said::AttachFailed)) {
      say_about(drive.label, "this drive's stores could not be attached again (" + kind_of(look.answer->error()) +
                         "); it keeps the ones it has until a try succeeds");
    }
    return Outcome::Unchanged;
  }
  forget(drive.root, Said::AttachFailed);
  stores::Stores fresh = std::move(**look.answer);
  // Comparing and installing share one hold of the cache lock, so the set judged is the very one
  // replaced. The judging comes first, as refresh_stores takes fresh by move.
  std::lock_guard<std::mutex> lock(drive.cache->mu);
  Outcome outcome = judged(drive.cache->stores, fresh);
  drive.cache->refresh_stores(std::move(fresh));
  return outcome;
}

}  // namespace

// A set counts as away while its disk or its previous store is away. Going from neither to at
// least one is Away, and from at least one to neither is Back; whatever is left is Same or Changed
// by same_attachment. For example, if both were away and only the disk returns, that is not yet
// Back.
Outcome judged(const stores::Stores& old_set, const stores::Stores& new_set) {
  const bool old_prev_away = old_set.previous_state == PreviousState::Away;
  const bool new_prev_away = new_set.previous_state == PreviousState::Away;
  if (!old_set.disk_away) {
    if (!new_set.disk_away) {
      if (old_prev_away && !new_prev_away) return Outcome::Back;
      if (!old_prev_away && new_prev_away) return Outcome::Away;
    } else if (!old_prev_away) {
      return Outcome::Away;
    }
  } else if (!new_set.disk_away && !new_prev_away) {
    return Outcome::Back;
  }
  return stores::Stores::same_attachment(old_set, new_set) ? Outcome::Same : Outcome::Changed;
}

std::optional<std::vector<stores::volume::Mount>> mounts_now(Daemon& drive) {
  auto mounts = disk_calls().mounts();
  // Failure gives nullopt, which stops the re-attach; an empty list is a valid answer and lets it
  // go on.
  if (!mounts.ok()) {
    if (say_once(drive.root, Said::NoMounts)) {
      say_about(drive.label, "the mounted disks could not be listed (" + kind_of(mounts.error()) +
                         "); this drive's stores stay as they are until they can be");
    }
    return std::nullopt;
  }
  forget(drive.root, Said::NoMounts);
  return std::move(*mounts);
}

stores::Stores stores_of(Daemon& drive) {
  // Takes the cache lock itself, so a caller must not already hold it.
  std::lock_guard<std::mutex> lock(drive.cache->mu);
  return drive.cache->stores;
}

Outcome attach_again(Daemon& drive) {
  std::shared_ptr<std::mutex> attach_lock;
  // The pointer is copied out so that waiting for a turn does not hold the watch table lock.
  with(drive.root, [&](Watch& w) { attach_lock = w.attach_lock; });
  Outcome outcome;
  {
    // This scope must end before the switch: the Back case calls attach_again anew, which would
    // block forever on a lock still held here.
    std::lock_guard<std::mutex> turn(*attach_lock);
    outcome = swap_stores(drive);
  }
  const int64_t now = disk_calls().now();
  switch (outcome) {
    case Outcome::Away:
      with(drive.root, [&](Watch& w) {
        // An earlier start is kept, so the time away runs from the first loss.
        if (!w.away_since) w.away_since = now;
        w.said.clear();
        w.waiting_counted_at.reset();
      });
      say_about(drive.label, "this drive's storage disk is not connected: its files stream and nothing fetched is kept on any "
                     "disk, saves stay on this Mac, and nothing on the disk is removed or repaired until it is back");
      break;
    case Outcome::Back: {
      std::optional<int64_t> since;
      with(drive.root, [&](Watch& w) {
        w.said.clear();
        w.waiting_counted_at.reset();
        // Taking the start out ends this absence, and the next one sets its own. Gone at 1000 s
        // and back at 1095 s logs "after 95 s"; with no start known the log line leaves the time
        // out.
        since = std::exchange(w.away_since, std::nullopt);
      });
      std::string after = since ? " after " + std::to_string(whole_seconds(*since, now)) + " s" : "";
      say_about(drive.label, "this drive's storage disk is back" + after + "; its offline files are checked again");
      // The storage record has just changed, so the stores are opened once more from it before
      // reconcile runs. The inner outcome is dropped and this call still answers Back.
      if (fallback_off(drive)) attach_again(drive);
      reconcile(drive);
      if (drive.sweep) readiness::refresh(drive);
      break;
    }
    case Outcome::Changed:
      with(drive.root, [&](Watch& w) { w.said.clear(); });
      break;
    case Outcome::Same:
    // The said marks stay, so a re-open that fails on try after try is logged once.
    case Outcome::Unchanged:
      break;
  }
  return outcome;
}

}  // namespace pelk::service::away
