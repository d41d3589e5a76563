/*
 * Each turn of the loop locks the weak drive pointer, runs a counting pass, checkpoints the log,
 * lets the pointer go and sleeps. A pass compares the index's change stamp with the one kept in
 * the marks, then either stores the kept counts again or queries the index afresh. Both routes end
 * in `keep`, which takes the cache lock and, inside it, the trash record's lock. The marks and one
 * process-wide flag remember failures between passes, so a lasting failure is logged when it
 * begins and again when it ends.
 */
#include "daemon/service/read/room/unreclaimable_worker.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "daemon/core/cache/cache.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "platform/heap.h"

namespace pelk::service::room {
namespace {

constexpr std::chrono::seconds kLeastRest{5};

std::atomic<bool> trash_count_failing{false};

struct Count {
  uint64_t bytes = 0;
  bool slow = false;
};

index::IndexResult<Count> count_unreclaimable(index::Index& ix) {
  Count c;
  PELK_ASSIGN(c.slow, ix.past_candidate_cap());
  PELK_ASSIGN(c.bytes, ix.unreclaimable_bytes());
  return c;
}

// Stores the counts under the cache lock (none: that count failed, and the last stored one stays),
// and lets idle hot blocks go.
void keep(Daemon& drive, const std::optional<Count>& counted, const std::optional<index::TrashHeld>& trash) {
  std::vector<cache::Plain> idle;  // dropped after the cache lock is let go
  {
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    idle = drive.cache->idle_hot_blocks(std::chrono::steady_clock::now());
    if (counted && counted->slow) {
      drive.cache->set_unreclaimable(counted->bytes);
    } else {
      // A failed count comes through here too: the set value is cleared and nothing is noted. A
      // quick count clears it as well, but then leaves its figure as a note.
      drive.cache->set_unreclaimable(std::nullopt);
      if (counted) drive.cache->note_unreclaimable(counted->bytes);
    }
    if (trash) {
      // Taken while the cache lock is held, so code that needs both must take the cache's first or
      // risk a deadlock.
      std::lock_guard<std::mutex> record(drive.trash_record.lock);
      drive.trash_record.value = Daemon::TrashRecord{trash->bytes, trash->earliest_expiry};
    }
  }
  if (!idle.empty()) {
    // Reads have stopped: the blocks a disk holds leave memory, and so does what they took.
    idle.clear();
    platform::give_back_freed_memory();
  }
}

}  // namespace

void unreclaimable_pass(Daemon& drive, index::Index& ix, UnreclaimableMarks& marks) {
  // Read before the counts, so that a change made while they run is seen by the next pass.
  const index::IndexResult<index::ChangeStamp> stamp = index::change_stamp(ix);
  // A stamp that could not be read falls through to a real count. The unchanged case still calls
  // `keep`, because blocks go idle with time and not with index changes.
  if (marks.last && stamp.ok() && marks.last->at == *stamp) {
    keep(drive, Count{marks.last->bytes, marks.last->slow}, marks.last->trash);
    return;
  }
  std::optional<Count> counted;
  if (auto c = count_unreclaimable(ix); c.ok()) {
    counted = *c;
    if (marks.count_failing) say(drive.label + ": the free-space count reads again off the cache lock");
    marks.count_failing = false;
  } else if (!marks.count_failing) {
    say(drive.label + ": the free-space count failed off the cache lock (" + c.error().display() +
        "); the app's free-space figures are counted under it until it reads, and every other op on the drive "
        "waits that long");
    marks.count_failing = true;
  }
  auto trash = ix.trash_held();
  if (!trash.ok()) {
    // `exchange` returns the former value, so when several workers fail at once just one of them
    // logs it.
    if (!trash_count_failing.exchange(true)) {
      say(drive.label + ": the count of bytes held for deleted files failed (" + trash.error().display() +
          "); the Storage page keeps the last count, so a deleted file's bytes may read as waiting to upload until it "
          "succeeds");
    }
  } else if (trash_count_failing.exchange(false)) {
    say(drive.label + ": the count of bytes held for deleted files reads again");
  }
  // All three must have succeeded before they are kept. A partial result saved under this stamp
  // would be stored again for as long as the index stood still; the reset makes the next pass read
  // anew.
  if (counted && trash.ok() && stamp.ok()) {
    marks.last = UnreclaimableCounts{*stamp, counted->bytes, counted->slow, *trash};
  } else {
    marks.last.reset();
  }
  keep(drive, counted, trash.ok() ? std::optional<index::TrashHeld>(*trash) : std::nullopt);
}

void checkpoint_wal(Daemon& drive, index::Index& ix, UnreclaimableMarks& marks) {
  auto checkpointed = ix.checkpoint_passive();
  if (!checkpointed.ok()) {
    if (!marks.checkpoint_failing) {
      say(drive.label + ": checkpointing the index's WAL failed (" + checkpointed.error().display() +
          "); it grows until a staging or install connection checkpoints it");
    }
    marks.checkpoint_failing = true;
  } else {
    if (marks.checkpoint_failing) say(drive.label + ": the index's WAL is checkpointed again");
    marks.checkpoint_failing = false;
  }
}

std::chrono::steady_clock::duration rest_after(std::chrono::steady_clock::duration took) {
  // A pass of 12 s rests 12 s, and one of 1 s rests 5 s.
  return std::max<std::chrono::steady_clock::duration>(took, kLeastRest);
}

void run_unreclaimable_worker(const std::weak_ptr<Daemon>& weak, index::Index index) {
  UnreclaimableMarks marks;
  for (;;) {
    std::chrono::steady_clock::duration took{};
    {
      // The strong pointer lives only in this inner block, so the sleep below does not keep the
      // drive alive.
      std::shared_ptr<Daemon> drive = weak.lock();
      if (!drive) return;
      const auto started = std::chrono::steady_clock::now();
      unreclaimable_pass(*drive, index, marks);
      // Measured before the checkpoint, whose time therefore does not lengthen the rest.
      took = std::chrono::steady_clock::now() - started;
      checkpoint_wal(*drive, index, marks);
    }
    std::this_thread::sleep_for(rest_after(took));
  }
}

}  // namespace pelk::service::room
