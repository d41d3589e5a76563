/*
 * Runs the background thread that carries offline files between stores, one drive after another,
 * and reports how each move stands. worker() wakes on a nudge or after a wait and hands the
 * serving drives to Sweeper::sweep(), which keeps a mover and the last outcome for each drive. A
 * pass's outcome becomes three numbers, which go into the shared progress record and decide
 * whether a sentence is logged.
 */
#include "daemon/service/workers/moving/mover_worker.h"

#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/hand.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/workers/moving/progress.h"
#include "daemon/service/workers/moving/reattach.h"
#include "daemon/service/workers/moving/wake.h"
#include "daemon/service/read/room/serving.h"
#include "platform/threads.h"

namespace pelk::service::moving {
namespace {

using stores::mover::Tag;

uint64_t mb_up(uint64_t bytes) { return (bytes + (uint64_t{1} << 20) - 1) >> 20; }

// The pass's outcome as Progress keeps it: (code, sub-value, figure).
struct Reported {
  uint8_t code = 0;
  uint8_t sub = 0;
  uint64_t figure = 0;
};

// Only Full and Unmovable carry a figure, MB for the first and files for the second; other
// outcomes report zero.
Reported reported(const stores::mover::Outcome& o) {
  Reported r;
  r.code = static_cast<uint8_t>(o.tag);
  if (o.tag == Tag::Full) {
    r.sub = o.mac ? 1 : 0;
    r.figure = mb_up(o.pinned_left);
  } else if (o.tag == Tag::Unmovable) {
    r.figure = o.files;
  }
  return r;
}

}  // namespace

std::optional<std::string> outcome_sentence(uint8_t code, uint64_t figure) {
  switch (code) {
    case 0:
      return "the move waits: the disk it moves to is not connected or cannot be written";
    case 1:
      return "the move waits: the disk it moves off is not connected";
    case 2:
      return "the move waits for room: " + std::to_string(figure) + " MB of offline files do not fit where they are going";
    case 3:
      return "the move stopped: a copy read back different twice; nothing was removed";
    case 4:
      return "the move waits: a folder on the disk it moves off cannot be opened";
    case 5:
      return "the move waits: the disk it moves off holds another Mac's unsent saves";
    case 6:
      return "the move waits: " + std::to_string(figure) +
             " file(s) on the disk it moves off can be neither moved nor confirmed in the backend";
    case 9:
      return "this drive's move finished";
    default:
      return std::nullopt;
  }
}

// Keeps a waiting move from filling the log: an outcome is said when its code changes, and after
// that only codes 2 and 6 are repeated, when their numbers change. Room short by 12 MB twice is
// said once, then again at 11. Codes 7 and 8 are never said.
bool worth_saying_again(uint8_t last, uint8_t last_sub, uint64_t last_figure, uint8_t code, uint8_t sub,
                        uint64_t figure) {
  if (code == 9) return last != 9;
  if (code > 6) return false;
  if (last != code) return true;
  if (code == 6) return figure != last_figure;
  if (code == 2) return figure != last_figure || sub != last_sub;
  return false;
}

void Sweeper::sweep(const std::vector<std::shared_ptr<Daemon>>& drives, bool walk_due) {
  for (const auto& drive : drives) {
    if (drive->converging.load()) continue;
    // The lookup makes an empty record for a drive seen for the first time, and sweep_one() then
    // opens its mover.
    sweep_one(*drive, moving_[drive->id], walk_due);
  }
}

void Sweeper::sweep_one(Daemon& drive, Moving& record, bool walk_due) {
  if (!record.mover) {
    auto opened = stores::mover::Mover::open(drive.root, drive.key);
    if (!opened.ok()) {
      say(drive.label + ": the mover could not open this drive (" + opened.error().described() +
          "); it tries again in " + std::to_string(kRetrySeconds) + " s");
      return;
    }
    record.mover.emplace(std::move(*opened));
    record.last = kNothingReported;
  }
  if (walk_due) record.mover->first_walk = true;
  // Done before the stores are copied below, so this sweep's passes work with them as reattached.
  if (record.last == static_cast<uint8_t>(Tag::SourceUnreadable)) (void)reattach(drive);
  uint64_t blocks = 0, bytes = 0;
  for (int pass = 0; pass < kPassesPerSweep; ++pass) {
    std::optional<stores::Stores> set;
    {
      // The pass works on a copy of the stores, so the cache lock is held here only for the
      // copying and not through the moving.
      std::lock_guard<std::mutex> lock(drive.cache->mu);
      set.emplace(drive.cache->stores);
    }
    cache::CacheHand hand(*drive.cache);
    auto passed = record.mover->pass(*set, hand);
    if (!passed.ok()) {
      say(drive.label + ": the mover stopped with nothing removed: " + passed.error().described() +
          "; it tries again in " + std::to_string(kRetrySeconds) + " s");
      // Forgetting the last outcome makes the next one count as a change, so a wait is logged
      // again even if it is the same as before the failure.
      record.last = kNothingReported;
      break;
    }
    blocks += passed->moved;
    bytes += passed->moved_bytes;
    const Reported now = reported(passed->outcome);
    with_progress(drive.id, [&](Progress& p) {
      p.state = now.code;
      p.sub = now.sub;
      p.figure = now.figure;
      p.done += passed->moved_bytes;
    });
    const bool worth_saying = worth_saying_again(record.last, record.sub, record.figure, now.code, now.sub, now.figure);
    if (worth_saying) {
      if (auto sentence = outcome_sentence(now.code, now.figure)) say(drive.label + ": " + *sentence);
    }
    // The pass retired the disk moved off: let the drive's stores go of it.
    if (now.code == 9) (void)reattach(drive);
    record.last = now.code;
    record.sub = now.sub;
    record.figure = now.figure;
    // Only More leads to another pass at once, up to kPassesPerSweep, after which the next drive
    // has its turn.
    if (now.code != static_cast<uint8_t>(Tag::More)) break;
  }
  if (blocks > 0) {
    say(drive.label + ": the mover moved " + std::to_string(blocks) + " block(s), " + std::to_string(bytes >> 20) +
        " MB");
  }
}

void worker(Fleet& fleet) {
  stores::mover::throttle_this_thread();
  platform::enter_background();
  Sweeper sweeper;
  auto last_walk = std::chrono::steady_clock::now();
  while (true) {
    wait_for_nudge(kMoverWait);
    bool walk_due = take_walk_request();
    const auto now = std::chrono::steady_clock::now();
    // A requested walk also restarts the interval for the timed one.
    if (walk_due || now - last_walk >= kWalkEvery) {
      walk_due = true;
      last_walk = now;
    }
    sweeper.sweep(room::serving_drives(fleet), walk_due);
  }
}

}  // namespace pelk::service::moving
