/*
 * Compares the pinned bytes still to download with the room the cache reports, and stores the
 * outcome in the drive's Sweep. pins_check takes snapshots under the sweep, cache and index locks
 * in turn, works without nesting them, and stores a result only if the pins did not change
 * meanwhile. Counting is skipped while the index connection stands where it stood at the last
 * count. Operation 45 and the readiness worker read what is stored, and refresh clears the
 * worker's progress so that its next round starts over.
 */
#include "daemon/service/read/readiness/weighing.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/readiness/sweep.h"
#include "daemon/service/read/tree/routines.h"

namespace pelk::readiness {
namespace {

uint64_t saturating_sum(uint64_t a, uint64_t b) {
  // Tests before adding, as max - b cannot wrap: with a = max - 5 and b = 10 the result is max.
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// The pin roots, largest first, the first 64 with their paths.
Result<std::vector<ShortPin>, std::string> largest_pins(service::Daemon& drive) {
  std::vector<index::PinnedItem> roots;
  {
    std::lock_guard<std::mutex> held(*drive.index_lock);
    auto asked = drive.index->pin_roots();
    if (!asked.ok()) return Err(asked.error().display());
    roots = std::move(asked).value();
  }
  std::vector<ShortPin> out;
  for (const index::PinnedItem& root : roots) {
    std::optional<index::FileEntry> entry;
    {
      std::lock_guard<std::mutex> held(*drive.index_lock);
      auto asked = drive.index->entry(root.id);
      if (!asked.ok()) return Err(asked.error().display());
      entry = std::move(asked).value();
    }
    // The index lock was let go after pin_roots, so a root may have been removed since; it is left
    // out without an error.
    if (!entry) continue;
    uint64_t bytes = 0;
    if (entry->dir) {
      auto under = tree::subtree(drive, root.id);
      if (!under.ok()) return Err(under.error().display());
      for (const index::FileEntry& e : *under) {
        // Adds whole file sizes, bytes already on the disk included, so the figure is not what is
        // still to download.
        if (!e.dir) bytes = saturating_sum(bytes, static_cast<uint64_t>(e.size));
      }
    } else {
      bytes = static_cast<uint64_t>(entry->size);
    }
    out.push_back({root.id, bytes, {}});
  }
  // Equal sizes are ordered by id, so that the same pins give the same list each time.
  std::sort(out.begin(), out.end(),
            [](const ShortPin& a, const ShortPin& b) { return a.bytes != b.bytes ? a.bytes > b.bytes : a.id < b.id; });
  // Cut before the paths are asked for, which keeps that to 64 index calls.
  if (out.size() > kMostShortPins) out.resize(kMostShortPins);
  for (ShortPin& pin : out) {
    std::lock_guard<std::mutex> held(*drive.index_lock);
    auto path = drive.index->path_of(pin.id);
    if (!path.ok()) return Err(path.error().display());
    pin.path = path->value_or("");
  }
  return out;
}

}  // namespace

bool falls_short(uint64_t available, uint64_t to_download, bool was_short) {
  if (was_short) {
    const uint64_t margin = std::max(available / 50, kShortMargin);
    // Unsigned, so without the guard a margin larger than the room would wrap to a huge amount and
    // everything would seem to fit.
    available = available > margin ? available - margin : 0;
  }
  return available < to_download;
}

Result<void, std::string> pins_check(service::Daemon& drive) {
  Sweep& sweep = sweep_of(drive);
  uint64_t moved_count = 0;
  bool was_short = false;
  std::optional<Sweep::Counted> counted;
  {
    std::lock_guard<std::mutex> held(sweep.lock);
    // Read before anything is measured. If the count differs at the end, the figures may predate a
    // pin change and are not stored.
    moved_count = sweep.pins_moved_count;
    was_short = !sweep.shortfall.empty();
    counted = sweep.counted;
  }
  uint64_t free = 0;
  uint64_t automatic = 0;
  uint64_t epoch = 0;
  uint64_t admitted = 0;
  {
    std::lock_guard<std::mutex> held(drive.cache->mu);
    auto room = drive.cache->room();
    if (!room.ok()) return Err(room.error().text());
    free = room->headroom;
    automatic = room->reclaimable;
    epoch = drive.cache->pin_epoch;
    admitted = drive.cache->pinned_admitted;
  }
  index::PinnedStats stats;
  uint64_t to_download = 0;
  {
    service::IndexConnection& keeps = drive.keeps;
    // A drive with a separate counting connection is counted under that connection's lock, so a
    // long count does not hold up users of index_lock.
    std::unique_lock<std::mutex> held(keeps.index ? keeps.lock : *drive.index_lock);
    index::Index& ix = keeps.index ? *keeps.index : *drive.index;
    std::optional<index::ChangeStamp> at;
    // Read before the counts. A commit that lands during them then leaves the stored stamp behind,
    // and the next weighing counts again; a stamp read afterwards would hide it. Without a stamp
    // the counts are made and not kept for reuse.
    if (auto stamp = index::change_stamp(ix); stamp.ok()) at = *stamp;
    // The weak pointer yields null once its connection is gone, so a new connection at the same
    // address is not mistaken for it.
    if (at && counted && counted->on.lock().get() == &ix && counted->at == *at) {
      stats = counted->stats;
      to_download = counted->to_download;
    } else {
      counted.reset();
      auto asked = ix.pinned_stats();
      if (!asked.ok()) return Err(asked.error().display());
      stats = *asked;
      auto missing = ix.pinned_missing_bytes();
      if (!missing.ok()) return Err(missing.error().display());
      to_download = *missing;
      if (at) counted = Sweep::Counted{keeps.index ? keeps.index : drive.index, *at, stats, to_download};
    }
  }
  {
    std::lock_guard<std::mutex> held(drive.cache->mu);
    cache::Cache& c = *drive.cache;
    if (c.pin_epoch == epoch) {
      // Bytes admitted for pins since the snapshot are added to the count: 500 admitted then and
      // 800 now add 300. A counter that went down adds 0.
      const uint64_t grown = c.pinned_admitted >= admitted ? c.pinned_admitted - admitted : 0;
      c.pinned = saturating_sum(stats.bytes, grown);
      c.pins_counted = true;
      c.said_pin_moved = false;
    }
  }
  std::vector<ShortPin> shortfall;
  if (falls_short(saturating_sum(free, automatic), to_download, was_short)) {
    auto listed = largest_pins(drive);
    if (!listed.ok()) return Err(listed.error());
    shortfall = std::move(listed).value();
  }
  std::optional<std::string> line;
  {
    std::lock_guard<std::mutex> held(sweep.lock);
    // pins_moved stays set on this way out, so the next weighing is still owed.
    if (sweep.pins_moved_count != moved_count) return {};
    sweep.pins_moved = false;
    const bool stored_empty = sweep.shortfall.empty();
    // Speaks on a change between fitting and not fitting, so a drive that stays short does not
    // repeat the line at every round.
    if (stored_empty && !shortfall.empty()) {
      line = "pelkos-daemon: " + drive.label + ": " + std::to_string(to_download >> 20) +
             " MB kept offline is still to download and this Mac's disk has " + std::to_string(free >> 20) +
             " MB free after its safety margin plus " + std::to_string(automatic >> 20) +
             " MB of automatic cache; nothing kept offline is removed, the pins that fit download and the rest wait "
             "for space, and the person is asked to free up space (" +
             std::to_string(shortfall.size()) + " pin(s) listed)";
    } else if (!stored_empty && shortfall.empty()) {
      line = "pelkos-daemon: " + drive.label + ": what is kept offline fits this Mac's disk again (" +
             std::to_string(to_download >> 20) + " MB still to download)";
    }
    sweep.shortfall = std::move(shortfall);
    sweep.counted = counted;
    sweep.to_download = to_download;
    sweep.free = free;
    sweep.automatic = automatic;
  }
  // Said after the sweep lock is released, which is why the line is built first and kept.
  if (line) service::say(*line);
  return {};
}

Result<uint64_t, std::string> room(service::Daemon& drive) {
  std::lock_guard<std::mutex> held(drive.cache->mu);
  auto admission = drive.cache->admission(0);
  if (!admission.ok()) return Err(admission.error().text());
  return admission->room;
}

Result<bool, std::string> retry_owed(service::Daemon& drive, reach::ReachState state) {
  auto now = room(drive);
  if (!now.ok()) return Err(now.error());
  Sweep& sweep = sweep_of(drive);
  std::lock_guard<std::mutex> held(sweep.lock);
  if (state == reach::ReachState::Online && sweep.last_state != reach::ReachState::Online) return true;
  // With no room recorded yet there is nothing to have grown from, and the answer is false.
  return sweep.last_room && *now > *sweep.last_room;
}

void refresh(service::Daemon& drive) {
  Sweep& sweep = sweep_of(drive);
  std::lock_guard<std::mutex> held(sweep.lock);
  sweep.refresh = true;
  sweep.probe.reset();
  sweep.pass_started.reset();
  // With no pass started or ended and an empty queue, round() no longer sees itself between
  // passes, so the read-back step is taken without waiting for the interval.
  sweep.last_pass_ended.reset();
  sweep.queue.clear();
}

}  // namespace pelk::readiness
