/*
 * A background loop gathers the serving drives at each interval and looks at them one after
 * another. A look asks whether attached storage still answers, compares the mount table with the
 * last one, then takes spilled saves back or counts waiting ones, and last considers pinned blocks
 * on a previous disk. Between looks, the drive's Watch record keeps an unfinished check, the last
 * mount table and the retry times. Steps may attach stores again, so the store set is copied anew
 * between them.
 */
#include "daemon/service/workers/away/tick.h"

#include <algorithm>
#include <thread>

#include "daemon/core/cache/cache.h"
#include "daemon/core/stores/volume/volume.h"
#include "daemon/service/workers/away/attach.h"
#include "daemon/service/workers/away/blocks_off_disk.h"
#include "daemon/service/workers/away/bounded.h"
#include "daemon/service/workers/away/disk_calls.h"
#include "daemon/service/workers/away/pins_off.h"
#include "daemon/service/workers/away/reconcile.h"
#include "daemon/service/workers/away/watch.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/fleet/slot.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/threads.h"

namespace pelk::service::away {
namespace {

using stores::PreviousState;
using CheckLook = Look<IoResult<void>>;

// What the check learnt, for the judgements made under the drive's cache lock, which never read
// the disk themselves (Cache::disk_answered). Taken only after the table lock is let go.
void learnt(Daemon& drive, bool attached) {
  std::lock_guard<std::mutex> held(drive.cache->mu);
  drive.cache->disk_answered = attached;
}

// Step 5: whether the tick goes on (false: the disk is not answering and the look ends here).
bool still_attached_check(Daemon& drive, const stores::Stores& set) {
  DiskCalls& calls = disk_calls();
  std::optional<Parked<IoResult<void>>> parked;
  // Taken out of the record so that the wait below runs without the table lock; a check that is
  // still running is put back.
  with(drive.root, [&](Watch& w) { parked = std::exchange(w.check, std::nullopt); });
  std::optional<IoResult<void>> answer;
  bool answering = true;
  std::function<bool()> held;
  if (calls.check_held) held = [&calls, &set] { return calls.check_held(set); };
  if (parked) {
    CheckLook look = look_at(*parked, calls.check_bound, held);
    if (look.state == CheckLook::State::Running) {
      const int64_t age = whole_seconds(parked->started, calls.now());
      with(drive.root, [&](Watch& w) { w.check = std::move(parked); });
      if (say_once(drive.root, Said::StillRunning)) {
        say_about(drive.label, "a check of this drive's storage disk started " + std::to_string(age) +
                           " s ago has not come back; no other is started until it does");
      }
      answering = false;
    } else if (look.state == CheckLook::State::Answered) {
      forget(drive.root, Said::StillRunning);
      // An answer to a check begun on an earlier look decides this one, and no new check is
      // started.
      answer = std::move(look.answer);
    }
  }
  // Reached when no check was parked, or when the parked one's thread ended without an answer;
  // either way a new one may start.
  if (answering && !answer) {
    forget(drive.root, Said::StillRunning);
    auto still = calls.still_attached;
    // The job gets its own copies of the call and the store set, since it may still be running
    // after this look has returned.
    auto job = start_bounded<IoResult<void>>([still, set] { return still(set); }, calls.now());
    CheckLook look = look_at(job, calls.check_bound, held);
    if (look.state == CheckLook::State::Answered) {
      answer = std::move(look.answer);
    } else {
      // Only a running job is parked. One whose thread is gone has nothing left to wait for, so
      // the next look starts afresh.
      if (look.state == CheckLook::State::Running) with(drive.root, [&](Watch& w) { w.check = std::move(job); });
      answering = false;
    }
  }
  // Silence is kept apart from an error: the stores stay as they are and the look ends, whereas a
  // check that answers with an error leads to a re-attach below.
  if (!answering) {
    learnt(drive, false);
    if (say_once(drive.root, Said::NotAnswering)) {
      say_about(drive.label, "this drive's storage disk is not answering within " + std::to_string(kCheckBound.count()) +
                         " s; it is waited for, and not taken for disconnected while it is only slow");
    }
    return false;
  }
  learnt(drive, answer->ok());
  if (answer->ok()) {
    forget(drive.root, Said::NotAnswering);
    return true;
  }
  say_about(drive.label, "this drive's storage disk is not attached any more (" + kind_of(answer->error()) + ")");
  attach_again(drive);
  // The look goes on after the re-attach, so the mount watch can still search for the lost store.
  return true;
}

// The marker search of step 6: whether a mounted volume carries a store the drive is missing.
bool marker_found(Daemon& drive) {
  auto storage = stores::Storage::read(drive.root);
  // An unreadable storage record counts as a find, which makes the caller attach again.
  if (!storage.ok()) return true;
  auto id = platform::read_file(drive.root + "/id");
  if (!id.ok()) return false;
  const std::string drive_id(platform::trim_white_space(*id));
  auto mounts = mounts_now(drive);
  if (!mounts) return false;
  // Volumes set aside are left out, so a disk that is about to leave is not found and attached
  // again by this search.
  with(drive.root, [&](Watch& w) {
    std::erase_if(*mounts, [&](const stores::volume::Mount& m) {
      return std::any_of(w.set_aside.begin(), w.set_aside.end(), [&](const auto& a) { return a.first == m.fsid; });
    });
  });
  const stores::Stores set = stores_of(drive);
  std::vector<std::string> candidates;
  // Only a store that is recorded, not attached and not this Mac's own is worth searching for.
  if (storage->home && !set.disk && storage->home->id != stores::kMacStoreId) candidates.push_back(storage->home->id);
  if (storage->previous && !set.previous && storage->previous->id != stores::kMacStoreId) {
    candidates.push_back(storage->previous->id);
  }
  return std::any_of(candidates.begin(), candidates.end(),
                     [&](const std::string& c) { return stores::volume::carries(drive_id, *mounts, c); });
}

// Step 6.
void mount_watch(Daemon& drive, bool missing) {
  auto mounts = mounts_now(drive);
  // Nothing is recorded when the mount table cannot be read, so the next look still compares with
  // the last good one.
  if (!mounts) return;
  const std::vector<MountKey> keys = keys_of(*mounts);
  const int64_t now = disk_calls().now();
  enum class Next { Nothing, Attach, Search } next = Next::Nothing;
  with(drive.root, [&](Watch& w) {
    bool expired = false;
    // An entry ends when its time is up or its volume is no longer mounted. Running out of time
    // must force an attach by itself, because the mount table may not have changed since the
    // volume was set aside.
    std::erase_if(w.set_aside, [&](const auto& aside) {
      const bool old = now - aside.second >= kSetAsideNanos;
      expired = expired || old;
      const bool mounted =
          std::any_of(keys.begin(), keys.end(), [&](const MountKey& k) { return k.fsid == aside.first; });
      return old || !mounted;
    });
    // The first look has no earlier table and counts as changed. Both lists are sorted, so a mere
    // difference in order does not.
    const bool changed = !w.last_mounts || expired || *w.last_mounts != keys;
    w.last_mounts = keys;
    if (changed) {
      w.retried_at = now;
      next = Next::Attach;
    } else if (missing && !(w.retried_at && now - *w.retried_at < kRetryNanos)) {
      w.retried_at = now;
      next = Next::Search;
    }
  });
  // The step is only chosen inside the visit to the record and runs here, because the search
  // visits that record itself.
  if (next == Next::Attach || (next == Next::Search && marker_found(drive))) attach_again(drive);
}

// Step 7 with the storage disk away: the saves waiting for it, counted at most once a minute.
void count_waiting_saves(Daemon& drive) {
  const int64_t now = disk_calls().now();
  const bool due = with_result(drive.root, [&](Watch& w) {
    return !w.waiting_counted_at || now - *w.waiting_counted_at >= kWaitingEveryNanos;
  });
  if (!due) return;
  auto counted = waiting_saves(drive);
  if (!counted.ok()) {
    if (say_once(drive.root, Said::Waiting)) {
      say_about(drive.label, "the saves waiting on this drive's storage disk could not be counted: " + counted.error());
    }
    // The time of the last count is left alone, so a failed count is tried again on the next look
    // instead of a minute later.
    return;
  }
  with(drive.root, [&](Watch& w) {
    w.waiting_counted_at = now;
    w.waiting_files = counted->files;
    w.waiting_bytes = counted->bytes;
  });
  forget(drive.root, Said::Waiting);
}

}  // namespace

std::vector<MountKey> keys_of(const std::vector<stores::volume::Mount>& mounts) {
  std::vector<MountKey> keys;
  keys.reserve(mounts.size());
  for (const auto& m : mounts) {
    // The flags are part of the key, so a local volume going from writable (2) to read-only (3)
    // shows as a changed mount table.
    keys.push_back(MountKey{m.fsid, (m.read_only ? 1u : 0u) | (m.local ? 2u : 0u), m.path});
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

void tick(Daemon& drive) {
  stores::Stores set = stores_of(drive);
  if (set.mac.names == stores::NamesTrust::OtherKey || set.mac.names == stores::NamesTrust::Unproven) {
    if (say_once(drive.root, Said::OtherKey)) {
      say_about(drive.label, "this drive's block files on this Mac are not all this drive key's, so nothing there is cleaned "
                     "up or renamed; claiming them takes the recovery key");
    }
  }
  const bool previous_away = set.previous_state == PreviousState::Away;
  const bool attached = set.disk.has_value() || set.previous.has_value();
  // A drive with no disk store attached or missing has nothing to watch.
  if (!attached && !set.disk_away && !previous_away) return;
  const bool missing = set.disk_away || previous_away;
  if (missing) {
    const int64_t now = disk_calls().now();
    with(drive.root, [&](Watch& w) {
      // Only the first look that finds the disk missing sets the time; resetting it on each look
      // would keep the status sentence from ever falling due.
      if (!w.away_since) w.away_since = now;
    });
  }
  if (attached && !still_attached_check(drive, set)) return;
  // The check may have attached the stores again, so the earlier copy could name a store that is
  // no longer there.
  set = stores_of(drive);
  mount_watch(drive, set.disk_away || set.previous_state == PreviousState::Away);
  set = stores_of(drive);
  // Spilled saves are taken back only when neither the current nor the previous disk is missing.
  // With just the previous one away, neither branch runs and only the pin step follows.
  if (!set.disk_away && set.previous_state != PreviousState::Away) {
    reconcile(drive);
  } else if (set.disk_away) {
    count_waiting_saves(drive);
  }
  pins_off_missing_disk(drive, set);
}

void look_at_each(const std::vector<std::shared_ptr<Daemon>>& drives) {
  for (const auto& drive : drives) {
    // A drive that is converging is passed over for this round and considered again in the next.
    if (!drive->converging.load(std::memory_order_acquire)) tick(*drive);
  }
}

void worker(Fleet& fleet) {
  platform::enter_background();
  for (;;) {
    // Sleeping first puts the first look one interval after the start.
    std::this_thread::sleep_for(kWatchEvery);
    std::vector<std::shared_ptr<Daemon>> drives;
    for (size_t i = 0; i < fleet.size(); ++i) {
      auto serving = fleet.slot(i)->serving();
      // Drives without a cache are left out because the look uses the cache without testing for
      // it. The list shares ownership, so a drive stays alive until its round is over.
      if (serving.ok() && (*serving)->cache) drives.push_back(std::move(*serving));
    }
    look_at_each(drives);
  }
}

}  // namespace pelk::service::away
