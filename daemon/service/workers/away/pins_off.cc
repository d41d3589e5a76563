/*
 * A look decides under the drive's Watch record whether a batch is due, marks it as running and
 * hands it to a detached thread. That thread lists the missing pinned blocks, downloads them
 * through the drive's pool in slices, and clears the mark at its end so that a later look can
 * start another.
 */
#include "daemon/service/workers/away/pins_off.h"

#include <thread>

#include "daemon/core/fetch/pool/pool.h"
#include "daemon/core/fetch/pool/runs.h"
#include "daemon/service/workers/away/blocks_off_disk.h"
#include "daemon/service/workers/away/disk_calls.h"
#include "daemon/service/workers/away/watch.h"
#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service::away {
namespace {

// Whether the drive has a home that takes the blocks now.
bool somewhere_to_put(const stores::Stores& set) {
  // Using this Mac settles it at once. Otherwise an attached disk counts unless its volume is not
  // writable, and with no disk attached the answer is yes unless one is away.
  if (set.fallback_mac) return true;
  if (set.disk) return !set.disk->volume || set.disk->volume->writable;
  return !set.disk_away;
}

}  // namespace

void pinned_batch(const std::shared_ptr<Daemon>& drive) {
  auto rows = away_pinned(*drive);
  if (!rows.ok()) {
    say_about(drive->label, "the pins on the disk this drive is moving off could not be listed: " + rows.error());
  } else if (!rows->empty() && drive->pool) {
    say_about(drive->label, std::to_string(rows->size()) +
                        " block(s) kept offline are on the disk this drive is moving off, which is not connected; "
                        "they download onto its new home");
    std::vector<index::BlockRow> left = std::move(*rows);
    while (!left.empty()) {
      std::vector<index::BlockRow> batch(left.begin(),
                                         left.begin() + static_cast<std::ptrdiff_t>(pool::pin_batch(left, left.size())));
      auto got = drive->pool->pinned(batch);
      if (!got.ok()) {
        say_about(drive->label, "pins moving off a disk that is not connected stopped downloading (" + got.error().text +
                            "); tried again in 60 s");
        // Rows still in the list are not saved anywhere; the next batch asks the index again and
        // finds whatever is still missing.
        break;
      }
      // The list shrinks only by what pin_batch chose, so the loop relies on it taking at least
      // one row.
      left.erase(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(batch.size()));
    }
  }
  // Reached after a listing error or a stopped download too; while the mark stays set, no further
  // batch starts for this drive.
  with(drive->root, [](Watch& w) { w.pinning = false; });
}

void pins_off_missing_disk(Daemon& drive, const stores::Stores& set) {
  if (set.previous_state != stores::PreviousState::Away || !somewhere_to_put(set)) return;
  const int64_t now = disk_calls().now();
  // Test and mark happen in one visit to the record. The minute runs from the start of a batch:
  // one that ran from 0 s to 70 s may be followed at once, one that ended at 20 s not before 60 s.
  const bool start = with_result(drive.root, [&](Watch& w) {
    if (w.pinning || (w.pins_tried_at && now - *w.pins_tried_at < kPinsRetryNanos)) return false;
    w.pinning = true;
    w.pins_tried_at = now;
    return true;
  });
  if (!start) return;
  // The detached thread can outlast the caller's reference, so it holds a share of the drive.
  std::shared_ptr<Daemon> held = drive.shared_from_this();
  try {
    std::thread([held] { pinned_batch(held); }).detach();
  } catch (const std::system_error&) {
    throw std::runtime_error("failed to spawn thread");
  }
}

}  // namespace pelk::service::away
