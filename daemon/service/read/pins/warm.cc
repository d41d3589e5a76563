/*
 * Fetches pinned files in the background, batch by batch. warm_all drops the ids it should leave
 * alone, claims the rest in the warming set and passes them to a detached thread, which runs
 * warm_one on each in turn. warm_one takes a slot, checks the room and then loops: it looks at the
 * pin again, fetches the next batch, and goes on, pauses or stops. The index lock is not held
 * during a fetch or a pause, so other users of the index can work meanwhile.
 */
#include "daemon/service/read/pins/warm.h"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "daemon/core/fetch/pool/pool.h"
#include "daemon/core/fetch/pool/runs.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/index.h"
#include "daemon/service/workers/away/pins_wait.h"
#include "daemon/service/workers/away/watch.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/pins/pin_book.h"
#include "daemon/service/read/pins/pin_room.h"
#include "daemon/service/read/files/room.h"

namespace pelk::pins {
namespace {

// Retries in a row for one batch; a batch that comes in starts the count again.
constexpr uint32_t kMostAttempts = 5;
constexpr uint32_t kRowsPerRead = 4096;
// The sum of the five retry pauses, 2 + 4 + 8 + 16 + 32 s. It has to change together with
// kMostAttempts and retry_pause.
constexpr auto kLongestOutage = std::chrono::seconds(62);

// The reason is logged before it is stored, so it can still be read when the index refuses the
// write.
void record_failure(service::Daemon& drive, int64_t id, uint64_t fetched, const std::string& reason) {
  service::say("pelkos-daemon: pin " + std::to_string(id) + " stopped at " + std::to_string(fetched) + ": " + reason);
  std::lock_guard<std::mutex> held(*drive.index_lock);
  auto stored = drive.index->set_pin_failure(id, reason, static_cast<int64_t>(fetched));
  if (!stored.ok()) {
    service::say("pelkos-daemon: pin " + std::to_string(id) + ": could not record the failure: " +
                 stored.error().display());
  }
}

std::string withdrawn(int64_t id, uint64_t fetched, const std::string& why) {
  return "pelkos-daemon: pin " + std::to_string(id) + " withdrawn at " + std::to_string(fetched) + " bytes: " + why +
         "; stopped fetching";
}

void set_paused(service::Daemon& drive, int64_t id, bool paused) {
  if (!drive.pin_book) return;
  std::lock_guard<std::mutex> held(drive.pin_book->paused_lock);
  if (paused) {
    drive.pin_book->paused.insert(id);
  } else {
    drive.pin_book->paused.erase(id);
  }
}

}  // namespace

void real_nap(std::chrono::seconds pause) { std::this_thread::sleep_for(pause); }

// Attempts count from 1, as 0 would make the shift count wrap to a huge number. Attempt 1 gives 2
// s and attempt 5 gives 2 * 16 = 32 s.
std::chrono::seconds retry_pause(uint32_t attempt) { return std::chrono::seconds(2) * (1u << (attempt - 1)); }

void warm_all(const std::shared_ptr<service::Daemon>& drive, const std::vector<int64_t>& ids) {
  // With the storage disk away (or not writable), nothing fetched could be kept: no download
  // starts, and the readiness worker offers the files again on a later round.
  if (service::away::pins_wait(*drive)) {
    if (service::away::say_once(drive->root, service::away::Said::PinsWait)) {
      service::say("pelkos-daemon: " + drive->label + ": " + std::to_string(ids.size()) +
                   " file(s) kept offline wait for this drive's storage disk to be attached");
    }
    return;
  }
  std::vector<int64_t> fresh;
  for (int64_t id : ids) {
    // An item pinned again during its free-up is left out too, since in_free_up does not look at
    // kept_again.
    if (!in_free_up(*drive, id)) fresh.push_back(id);
  }
  {
    std::lock_guard<std::mutex> held(drive->warming.lock);
    std::vector<int64_t> kept;
    for (int64_t id : fresh) {
      // insert reports false for an id already in the set, so neither a second caller nor a
      // duplicate in the list starts the same file twice.
      if (drive->warming.value.insert(id).second) kept.push_back(id);
    }
    fresh = std::move(kept);
  }
  if (fresh.empty()) return;
  // Done after the claim, so a file that another thread is fetching keeps its state. The lock is
  // taken anew for each id to let others in between.
  for (int64_t id : fresh) {
    std::lock_guard<std::mutex> held(*drive->index_lock);
    auto cleared = drive->index->clear_pin_failure(id);
    if (!cleared.ok()) {
      service::say("pelkos-daemon: pin " + std::to_string(id) +
                   ": its last failure could not be cleared, so it may read stopped while it fetches: " +
                   cleared.error().display());
    }
  }
  // The copied shared_ptr keeps the daemon alive for the detached thread. fresh is copied as well,
  // because the catch below still reads it after the body has been moved away.
  auto body = [drive, fresh] {
    for (int64_t id : fresh) {
      warm_one(*drive, id);
      // The id leaves the set however warm_one ended, so that a later round can offer the file
      // again.
      std::lock_guard<std::mutex> held(drive->warming.lock);
      drive->warming.value.erase(id);
    }
  };
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    // Nothing fetches them now: they leave the warming set so the readiness worker takes them on.
    std::lock_guard<std::mutex> held(drive->warming.lock);
    for (int64_t id : fresh) drive->warming.value.erase(id);
    service::say("pelkos-daemon: " + drive->label + ": " + std::to_string(fresh.size()) +
                 " pinned file(s) wait for the next readiness round: failed to spawn thread: " + e.what());
  }
}

void warm_one(service::Daemon& drive, int64_t id, PinSlots& slots, const Nap& nap) {
  // Taken before the room is measured, so a pin that had to wait is judged by the room left when
  // its turn comes.
  PinSlots::Held slot = slots.take(drive.label);
  auto room = pin_room(drive, id);
  if (!room.ok()) {
    record_failure(drive, id, 0, room.error());
    return;
  }
  if (room->shortfall() > 0) {
    // fits_again later tells from this text whether the failure was about room. With 500 needed
    // and 300 free, the shortfall is 200.
    record_failure(drive, id, 0, service::no_room({room->needed, room->free(), room->shortfall()}));
    return;
  }
  uint32_t cursor = 0;
  uint64_t fetched = 0;
  uint32_t attempts = 0;
  while (true) {
    std::vector<index::BlockRow> rows;
    {
      std::lock_guard<std::mutex> held(*drive.index_lock);
      // Read again before each batch and after each pause, so a file that was removed or unpinned
      // stops at the next turn of the loop.
      auto entry = drive.index->entry(id);
      if (!entry.ok()) {
        record_failure(drive, id, fetched, entry.error().display());
        return;
      }
      if (!*entry) {
        service::say(withdrawn(id, fetched, "the file is gone"));
        return;
      }
      if (!(*entry)->pinned) {
        service::say(withdrawn(id, fetched, "it is no longer marked offline"));
        return;
      }
    }
    // Asks freed_up and not in_free_up, so a file pinned again during its free-up goes on
    // fetching.
    if (freed_up(drive, id)) {
      service::say(withdrawn(id, fetched, "a free-up is releasing it"));
      return;
    }
    {
      std::lock_guard<std::mutex> held(*drive.index_lock);
      auto read = drive.index->blocks_from(id, cursor, kRowsPerRead);
      if (!read.ok()) {
        record_failure(drive, id, fetched, read.error().display());
        return;
      }
      rows = std::move(read).value();
    }
    // No rows from the cursor on means the file is complete; a file without blocks ends here at 0
    // bytes.
    if (rows.empty()) {
      service::say("pelkos-daemon: pinned " + std::to_string(id) + " (" + std::to_string(fetched) +
                   " bytes resident)");
      return;
    }
    rows.resize(pool::pin_batch(rows, rows.size()));
    auto got = drive.pool->pinned(rows);
    if (got.ok()) {
      // The end of the last block, not a sum of downloads. If that block has idx 41, the next read
      // starts at 42.
      fetched = rows.back().end();
      cursor = rows.back().idx + 1;
      attempts = 0;
      continue;
    }
    const std::string failure = got.error().text;
    const reach::ReachView seen = drive.reach ? drive.reach->state() : reach::ReachView{.state = reach::ReachState::Unconfigured};
    bool retry = false;
    if (attempts < kMostAttempts) {
      // A store not heard from yet may still answer. One that is online is tried again only if the
      // backend was silent, and an outage only while it is shorter than 62 s. Other states, such
      // as unconfigured, stop the pin at once.
      switch (seen.state) {
        case reach::ReachState::Unknown: retry = true; break;
        case reach::ReachState::Online: retry = drive.pool->backend_silent(); break;
        case reach::ReachState::Unreachable: retry = seen.age < kLongestOutage; break;
        default: break;
      }
    }
    if (retry) {
      ++attempts;
      const std::chrono::seconds pause = retry_pause(attempts);
      service::say("pelkos-daemon: pin " + std::to_string(id) + " paused at " + std::to_string(fetched) + ": " +
                   failure + "; trying again in " + std::to_string(pause.count()) + "s (" + std::to_string(attempts) +
                   " of " + std::to_string(kMostAttempts) + "), shown as retrying rather than stopped");
      set_paused(drive, id, true);
      nap(pause);
      set_paused(drive, id, false);
      // The cursor has not moved, so the same blocks are asked for again. The slot stays taken
      // through the pause.
      continue;
    }
    // Said only when the length of the outage ended the pin, not when its five retries ran out.
    if (attempts < kMostAttempts && seen.state == reach::ReachState::Unreachable &&
        seen.age > std::chrono::seconds(61)) {
      service::say("pelkos-daemon: pin " + std::to_string(id) + ": the backend has not answered for " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(seen.age).count()) +
                   "s, longer than every pause together, so this pin stops now without waiting; it is taken on "
                   "again when the backend answers");
    }
    record_failure(drive, id, fetched, failure);
    return;
  }
}

}  // namespace pelk::pins
