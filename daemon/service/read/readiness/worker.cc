/*
 * Keeps pinned files usable offline from one background thread per call of worker(). Each round
 * may probe that block files exist, pin what landed under pinned folders, weigh, fetch what is
 * missing and read blocks back, and it returns how long to sleep. Order matters within the
 * extension: new pins are marked before the weighing, and the weighing comes before the fetching.
 * Progress lives partly in Rounds, which belongs to the thread, and partly in the drive's Sweep,
 * which others can reset through its refresh flag. Errors in extending, weighing or warming are
 * logged and the thread goes on.
 */
#include "daemon/service/read/readiness/worker.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/durability/yielding/priority.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/pins/pin_room.h"
#include "daemon/service/read/pins/warm.h"
#include "daemon/service/read/files/room.h"
#include "daemon/service/read/readiness/sweep.h"
#include "daemon/service/read/readiness/weighing.h"
#include "daemon/service/read/tree/routines.h"
#include "platform/text.h"

namespace pelk::readiness {
namespace {

using std::chrono::seconds;

constexpr auto kRoundEvery = seconds(30);
constexpr auto kShortest = std::chrono::milliseconds(100);

// Pins every item under a pinned folder that is not pinned yet; the number pinned.
Result<uint64_t, std::string> extend(service::Daemon& drive) {
  std::vector<index::PinnedItem> pinned;
  {
    std::lock_guard<std::mutex> held(*drive.index_lock);
    auto asked = drive.index->pinned_items();
    if (!asked.ok()) return Err(asked.error().display());
    pinned = std::move(asked).value();
  }
  std::set<int64_t> visited;
  uint64_t count = 0;
  for (const index::PinnedItem& folder : pinned) {
    // Skips folders already met inside another pinned folder's subtree, whose contents were
    // handled in that walk.
    if (!folder.dir || !visited.insert(folder.id).second) continue;
    auto under = tree::subtree(drive, folder.id);
    if (!under.ok()) return Err(under.error().display());
    for (const index::FileEntry& e : *under) {
      // Runs before the pinned check on purpose: a pinned folder inside this one must be noted as
      // visited too, or the outer loop would walk it again.
      const bool first_visit = e.dir ? visited.insert(e.id).second : false;
      if (e.pinned || (e.dir && !first_visit)) continue;
      // Taken for one item at a time, so a large folder does not keep others from the index.
      std::lock_guard<std::mutex> held(*drive.index_lock);
      auto set = drive.index->set_pinned(e.id, true);
      if (!set.ok()) return Err(set.error().display());
      ++count;
    }
  }
  return count;
}

Result<void, std::string> warm(const std::shared_ptr<service::Daemon>& drive) {
  // A drive without a reach record is treated as having no store configured.
  const reach::ReachState state = drive->reach ? drive->reach->state().state : reach::ReachState::Unconfigured;
  auto now_room = room(*drive);
  if (!now_room.ok()) return Err(now_room.error());
  bool owed = false;
  {
    Sweep& sweep = sweep_of(*drive);
    std::lock_guard<std::mutex> held(sweep.lock);
    // The same test as retry_owed, but the new state and room are recorded in the same hold, so
    // one change owes one retry. Room going from 5 to 6 GiB owes it now; at the next round 6
    // against 6 does not.
    owed = (state == reach::ReachState::Online && sweep.last_state != reach::ReachState::Online) ||
           (sweep.last_room && *now_room > *sweep.last_room);
    sweep.last_state = state;
    sweep.last_room = *now_room;
  }
  std::vector<index::PinnedShort> shorts;
  {
    std::lock_guard<std::mutex> held(*drive->index_lock);
    auto asked = drive->index->pinned_short();
    if (!asked.ok()) return Err(asked.error().display());
    shorts = std::move(asked).value();
  }
  const bool any_failed = std::any_of(shorts.begin(), shorts.end(), [](const auto& s) { return s.failed; });
  if ((state == reach::ReachState::Unreachable && !shorts.empty()) ||
      (state == reach::ReachState::Unknown && any_failed)) {
    // Set before the bell rings, so whoever wakes finds the request. An unreachable store is
    // rechecked for any short pin, an unknown one only if a pin has failed.
    drive->recheck_for_pins.store(true, std::memory_order_release);
    drive->bell.ring();
  }
  // Leaves after the state was recorded, so a store that later comes Online counts as changed and
  // owes the failed pins a retry.
  if (state == reach::ReachState::Unreachable || state == reach::ReachState::Denied) return {};
  std::optional<cache::Room> cache_room;
  for (const index::PinnedShort& s : shorts) {
    if (owed) break;
    if (!s.failed) continue;
    std::optional<index::FileEntry> entry;
    {
      std::lock_guard<std::mutex> held(*drive->index_lock);
      auto asked = drive->index->entry(s.id);
      if (!asked.ok()) return Err(asked.error().display());
      entry = std::move(asked).value();
    }
    // Only a failure for lack of room can be settled by looking at the disk; other failures wait
    // for the store or the room to change.
    if (!entry || !entry->pin_failure || !service::lacked_room(*entry->pin_failure)) continue;
    if (!cache_room) {
      std::lock_guard<std::mutex> held(drive->cache->mu);
      auto asked = drive->cache->room();
      if (!asked.ok()) return Err(asked.error().text());
      cache_room = *asked;
    }
    std::lock_guard<std::mutex> held(*drive->index_lock);
    auto fits = pins::fits_again(*drive->index, s.id, *entry->pin_failure, cache_room->headroom,
                                 cache_room->reclaimable);
    if (!fits.ok()) return Err(fits.error().display());
    // One failed file that fits again is enough: the loop stops and all failed files are tried.
    if (*fits == 0) owed = true;
  }
  std::vector<int64_t> files;
  for (const index::PinnedShort& s : shorts) {
    // Files that have not failed are fetched in either case; failed ones need a retry to be owed,
    // so they are not tried again at every round.
    if (!s.failed || owed) files.push_back(s.id);
  }
  if (files.empty()) return {};
  pins::warm_all(drive, files);
  service::say("pelkos-daemon: " + drive->label + ": readiness: fetching " + std::to_string(files.size()) +
               " pinned file(s) missing bytes");
  return {};
}

}  // namespace

// Works on a connection handed over for this call, without taking the drive's index lock, and does
// nothing if none was given. The two recounts are independent: a failure of the first is logged
// and the second still runs.
void repair_residency(service::Daemon& drive, std::optional<index::Index> own, Clock::time_point started) {
  if (!own) return;
  auto recounted = own->repair_residency();
  if (!recounted.ok()) {
    service::say("pelkos-daemon: " + drive.label + ": cannot recount residency counters, badges may be wrong: " +
                 recounted.error().display());
  } else if (!recounted->empty()) {
    std::string ids;
    // Lists at most 20 ids to keep the line short; the number logged beside them is the full one.
    for (size_t i = 0; i < recounted->size() && i < 20; ++i) ids += (i ? ", " : "") + std::to_string((*recounted)[i]);
    service::say("pelkos-daemon: " + drive.label + ": residency counters disagreed with the blocks for " +
                 std::to_string(recounted->size()) + " file(s), recounted in " +
                 platform::duration_text(Clock::now() - started) + ": [" + ids + "]");
  }
  auto total = own->repair_resident_total();
  if (!total.ok()) {
    service::say("pelkos-daemon: " + drive.label +
                 ": cannot recount the resident-byte total, the budget may be enforced against a wrong number: " +
                 total.error().display());
  } else if (*total != 0) {
    service::say("pelkos-daemon: " + drive.label + ": the resident-byte counter was off by " + std::to_string(*total) +
                 " bytes and has been recounted; the budget was being enforced against that number");
  }
}

void extend_weigh_and_warm(const std::shared_ptr<service::Daemon>& drive) {
  auto extended = extend(*drive);
  if (!extended.ok()) {
    service::say("pelkos-daemon: " + drive->label + ": readiness: cannot extend folder pins or repair pins: " +
                 extended.error());
    // Without a completed extension the weighing and fetching are left to a later round.
    return;
  }
  if (*extended > 0) {
    // Comes before pins_check, which then reads the raised count and can clear the mark; marked
    // later, the weighing just made would be owed again.
    pins_moved(*drive);
    service::say("pelkos-daemon: " + drive->label + ": readiness: " + std::to_string(*extended) +
                 " item(s) landed under a pinned folder and are now pinned");
  }
  if (auto weighed = pins_check(*drive); !weighed.ok()) {
    service::say("pelkos-daemon: " + drive->label + ": readiness: cannot weigh what is kept offline against the disk: " +
                 weighed.error());
  }
  if (auto warmed = warm(drive); !warmed.ok()) {
    service::say("pelkos-daemon: " + drive->label + ": readiness: cannot extend folder pins or repair pins: " +
                 warmed.error());
  }
}

Clock::duration round(const std::shared_ptr<service::Daemon>& drive, Rounds& rounds, const verify::Now& now) {
  Sweep& sweep = sweep_of(*drive);
  bool refresh = false;
  {
    std::lock_guard<std::mutex> held(sweep.lock);
    refresh = sweep.refresh;
    // Taken and cleared in one hold, so a refresh asked for during this round is kept for the
    // next.
    sweep.refresh = false;
  }
  bool probing = false;
  {
    std::lock_guard<std::mutex> held(sweep.lock);
    probing = sweep.probe.has_value();
  }
  const Clock::time_point at = now();
  // A probe in progress continues as soon as it is due, while a new one also waits until 60
  // seconds after the last finished. A refresh passes over both waits.
  if (refresh || (at >= rounds.probe.due && (!rounds.probe.last_finished || probing ||
                                              at - *rounds.probe.last_finished >= seconds(60)))) {
    verify::probe_step(*drive, rounds.probe, now);
  }
  if (refresh || !rounds.last_extension || now() - *rounds.last_extension >= seconds(30)) {
    extend_weigh_and_warm(drive);
    // Read again after the work, so the 30 seconds run from the end of an extension however long
    // it took.
    rounds.last_extension = now();
  }
  // Unset means the step was not taken and the sleep runs to the next extension; true asks for
  // another step after 100 ms; false allows 30 seconds.
  std::optional<bool> read_back;
  const Clock::time_point before = now();
  const bool recent = verify::read_lately(*drive, before);
  bool unverifiable = false;
  {
    std::lock_guard<std::mutex> held(drive->cache->mu);
    unverifiable = drive->cache->stores.disk && drive->cache->disk_unusable();
  }
  // Between the hourly passes the read-back step has nothing to do: it is not taken, so a drive at
  // rest sleeps until its next extension or probe instead of waking every 100 ms for nothing.
  bool between_passes = false;
  {
    std::lock_guard<std::mutex> held(sweep.lock);
    between_passes = !sweep.pass_started && sweep.queue.empty() && sweep.last_pass_ended &&
                     before - *sweep.last_pass_ended < verify::kPassEvery;
  }
  if (!recent && !unverifiable && !between_passes) read_back = verify::read_back_step(*drive, before);
  Clock::duration sleep;
  if ((read_back && *read_back) || recent) {
    sleep = kShortest;
  } else if (read_back) {
    sleep = kRoundEvery;
  } else {
    const Clock::duration since = rounds.last_extension ? now() - *rounds.last_extension : Clock::duration::zero();
    // An extension that ended 12 seconds ago leaves 18 to sleep.
    sleep = since >= kRoundEvery ? Clock::duration::zero() : kRoundEvery - since;
  }
  {
    std::lock_guard<std::mutex> held(sweep.lock);
    probing = sweep.probe.has_value();
  }
  // A probe due sooner shortens the sleep. One already overdue gives zero, which the last line
  // raises to 100 ms so that the loop does not spin.
  if (probing) sleep = std::min(sleep, std::max(Clock::duration::zero(), rounds.probe.due - now()));
  return std::max<Clock::duration>(sleep, kShortest);
}

// Does not return, so the drive pointer it refers to must last as long as the thread.
void worker(const std::shared_ptr<service::Daemon>& drive) {
  yielding::lower_thread_priority();
  Rounds rounds;
  // Due at once, so the first round probes without waiting.
  rounds.probe.due = Clock::now();
  const verify::Now now = [] { return Clock::now(); };
  // No round starts while the drive is converging; the flag is looked at again every 30 seconds.
  while (true) {
    while (drive->converging.load(std::memory_order_acquire)) std::this_thread::sleep_for(kRoundEvery);
    std::this_thread::sleep_for(round(drive, rounds, now));
  }
}

}  // namespace pelk::readiness
