/*
 * Handles a request to keep an item offline or to free its space: `pin` decodes it, looks the item
 * up and hands it to `keep_offline` or `free_up`. The two can overlap on one item. A free-up
 * therefore enters its items in the `free_ups` table before it releases blocks, a pin of a file
 * marks such an entry as kept again, and the last pass of the free-up reads that mark before it
 * clears a flag. That pass takes the index lock inside the table's lock, and the order must stay
 * so.
 */
#include "daemon/service/read/pins/pin_op.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/evict.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/pins/pin_book.h"
#include "daemon/service/read/pins/pin_room.h"
#include "daemon/service/read/pins/warm.h"
#include "daemon/service/read/files/room.h"
#include "daemon/service/read/readiness/sweep.h"
#include "daemon/service/read/room/frozen_words.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/read/tree/routines.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::pins {
namespace {

constexpr int64_t kRoot = 0;

wire::OpResult sentence(std::string text) { return Err(wire::OpError(wire::Sentence{std::move(text)})); }

// Marks a file pinned; one a free-up is releasing is taken back.
index::IndexResult<void> pin_file(service::Daemon& drive, int64_t id) {
  // The mark comes before the flag. The other way round, the last pass of `free_up` could run in
  // between, find no mark and clear the flag just set.
  if (drive.pin_book) {
    std::lock_guard<std::mutex> held(drive.pin_book->free_ups_lock);
    auto at = drive.pin_book->free_ups.find(id);
    if (at != drive.pin_book->free_ups.end()) at->second.kept_again = true;
  }
  std::lock_guard<std::mutex> held(*drive.index_lock);
  return drive.index->set_pinned(id, true);
}

index::IndexResult<void> set_pinned(service::Daemon& drive, int64_t id, bool pinned) {
  std::lock_guard<std::mutex> held(*drive.index_lock);
  return drive.index->set_pinned(id, pinned);
}

wire::OpResult keep_offline(service::Daemon& drive, const index::FileEntry& item) {
  std::vector<int64_t> files;
  bool kept_from_free_up = false;
  if (item.dir) {
    if (auto set = set_pinned(drive, item.id, true); !set.ok()) return tree::failed(set.error());
    auto under = tree::subtree(drive, item.id);
    if (!under.ok()) return tree::failed(under.error());
    for (const index::FileEntry& e : *under) {
      auto set = e.dir ? set_pinned(drive, e.id, true) : pin_file(drive, e.id);
      if (!set.ok()) return tree::failed(set.error());
      // Folders only carry the flag; files alone have bytes to fetch, so they alone go to
      // `warm_all`.
      if (!e.dir) files.push_back(e.id);
    }
  } else {
    // Asked before the pin is set. A file found in a free-up skips the room check below and goes
    // straight to `warm_all`.
    kept_from_free_up = in_free_up(drive, item.id);
    if (auto set = pin_file(drive, item.id); !set.ok()) return tree::failed(set.error());
    files.push_back(item.id);
  }
  readiness::pins_moved(drive);
  if (!item.dir && !kept_from_free_up) {
    auto room = pin_room(drive, item.id);
    if (!room.ok()) return sentence(room.error());
    if (room->shortfall() > 0) {
      const std::string reason = service::no_room({room->needed, room->free(), room->shortfall()});
      service::say("pelkos-daemon: pin " + std::to_string(item.id) + " refused: " + reason);
      {
        std::lock_guard<std::mutex> held(*drive.index_lock);
        auto stored = drive.index->set_pin_failure(item.id, reason, 0);
        if (!stored.ok()) return tree::failed(stored.error());
      }
      // A lack of room is answered with a normal reply, not an error: the shortfall, the `kNoRoom`
      // byte, then the three figures behind it. An accepted pin answers with an empty body.
      wire::Bytes out;
      wire::put_u64(out, room->shortfall());
      wire::put_u8(out, kNoRoom);
      wire::put_u64(out, room->needed);
      wire::put_u64(out, room->headroom);
      wire::put_u64(out, room->room);
      return out;
    }
  }
  warm_all(drive.shared_from_this(), files);
  return wire::Bytes{};
}

// The topmost pinned folder above the item, walking up from its parent; none when nothing above
// it is pinned.
index::IndexResult<std::optional<index::FileEntry>> pinned_above(service::Daemon& drive, const index::FileEntry& item) {
  std::optional<index::FileEntry> topmost;
  int64_t at = item.parent;
  int64_t below = item.id;
  // Testing `below` rather than `at` lets the root itself be looked at before the walk ends. For
  // item 7 in folder 5 under the root, entries 5 and 0 are read, then `below` is 0 and the loop
  // stops. For the root as the item it does not run.
  while (below != kRoot) {
    std::optional<index::FileEntry> up;
    {
      std::lock_guard<std::mutex> held(*drive.index_lock);
      PELK_ASSIGN(up, drive.index->entry(at));
    }
    if (!up) break;
    // Overwritten on the way up, so the highest pinned folder wins. With A and B both pinned and B
    // inside A, naming B would send the user to a folder that is refused in turn because of A.
    if (up->pinned) topmost = up;
    below = at;
    at = up->parent;
  }
  return topmost;
}

// Gives 0 when there is no separate disk or it is usable, 1 when it is away or has not answered,
// and 2 when it answered but is unusable. The caller holds the cache's `mu`.
uint8_t storage_disk_state(const cache::Cache& cache) {
  if (!cache.stores.disk) return 0;
  if (cache.stores.disk_away || !cache.disk_answered) return 1;
  return cache.disk_unusable() ? 2 : 0;
}

wire::OpResult free_up(service::Daemon& drive, const index::FileEntry& item) {
  auto above = pinned_above(drive, item);
  if (!above.ok()) return tree::failed(above.error());
  if (*above) {
    const std::string holder = (*above)->id == kRoot ? "the drive" : (*above)->name;
    return sentence(item.name + " is kept offline because " + holder + " is; free up space on " + holder +
                    " instead");
  }
  std::vector<index::FileEntry> items{item};
  if (item.dir) {
    if (auto set = set_pinned(drive, item.id, false); !set.ok()) return tree::failed(set.error());
    auto under = tree::subtree(drive, item.id);
    if (!under.ok()) return tree::failed(under.error());
    for (index::FileEntry& e : *under) {
      if (e.dir) {
        if (auto set = set_pinned(drive, e.id, false); !set.ok()) return tree::failed(set.error());
      }
      items.push_back(std::move(e));
    }
  }
  {
    std::lock_guard<std::mutex> held(drive.pin_book->free_ups_lock);
    for (const index::FileEntry& e : items) {
      // Free-ups may overlap, so each adds one to the count and creates the entry if it is new.
      // Clearing the mark means that only a pin made after the newest free-up began counts as
      // taking the item back.
      FreeUp& entry = drive.pin_book->free_ups[e.id];
      ++entry.requests;
      entry.kept_again = false;
    }
  }
  std::optional<std::string> stopped;
  cache::ReleaseReport sum;
  uint64_t logical = 0;
  std::vector<int64_t> kept_again;
  // The releases run on an index connection of their own, so `index_lock` is not held while they
  // work. If it cannot be opened, the loop is skipped but the last pass still takes the items out
  // of the table.
  auto own = index::Index::open(drive.cache->index_path());
  if (!own.ok()) stopped = own.error().display();
  // Also the boundary for the last pass: if the item at position 2 fails, this stays 2, and only
  // positions 0 and 1 count as released.
  size_t released = 0;
  for (; !stopped && released < items.size(); ++released) {
    const index::FileEntry& e = items[released];
    auto report = cache::release_unlocked_counting(*drive.cache, *own, e.id, true, nullptr);
    if (!report.ok()) {
      stopped = report.error().text();
      service::say("pelkos-daemon: free up of " + item.name + " stopped at item " + std::to_string(e.id) + ": " +
                   *stopped +
                   "; every item not yet released keeps its blocks on this Mac for the cache to reclaim as it needs "
                   "the room, and is no longer kept offline");
      break;
    }
    if (report->pinned > 0) {
      // Shifting by 20 gives whole units of 1048576 bytes, rounded down: 5000000 bytes are shown
      // as 4 MB, which is why the exact bytes stand beside it.
      service::say("pelkos-daemon: free up of " + item.name + ": blocks item " + std::to_string(e.id) +
                   " shares with another kept item were left resident: " + std::to_string(report->pinned >> 20) +
                   " MB (" + std::to_string(report->pinned) + " bytes) stay for the items kept offline that use them");
    }
    sum.bytes += report->bytes;
    sum.unshipped += report->unshipped;
    sum.staged += report->staged;
    sum.pinned += report->pinned;
    sum.retained += report->retained;
    sum.skipped_bytes += report->skipped_bytes;
    sum.blocks += report->blocks;
    if (!e.dir) logical += static_cast<uint64_t>(e.size);
  }
  // Every item leaves the table, released or not; only a released one that no pin took back
  // meanwhile loses its pinned flag.
  {
    std::lock_guard<std::mutex> held(drive.pin_book->free_ups_lock);
    for (size_t i = 0; i < items.size(); ++i) {
      const int64_t id = items[i].id;
      auto at = drive.pin_book->free_ups.find(id);
      // Only the last free-up to finish settles an item. With two in flight the first lowers the
      // count from 2 to 1 and moves on; the second reaches 0, erases the entry and decides about
      // the flag.
      if (at == drive.pin_book->free_ups.end() || --at->second.requests > 0) continue;
      // Copied out first, since erasing the entry makes `at` invalid.
      const bool again = at->second.kept_again;
      drive.pin_book->free_ups.erase(at);
      if (again) {
        if (!items[i].dir) kept_again.push_back(id);
        continue;
      }
      if (i >= released) continue;
      std::lock_guard<std::mutex> index_held(*drive.index_lock);
      auto cleared = drive.index->set_pinned(id, false);
      if (!cleared.ok()) {
        service::say("pelkos-daemon: free up of " + item.name + ": item " + std::to_string(id) +
                     " is still marked offline, its flag could not be cleared: " + cleared.error().display());
      }
    }
  }
  if (!kept_again.empty()) {
    service::say("pelkos-daemon: " + std::to_string(kept_again.size()) + " item(s) of " + item.name +
                 " were kept offline again while being freed up; fetching them back");
    warm_all(drive.shared_from_this(), kept_again);
  }
  // Done before the return for a stopped free-up, because flags may have changed even when the
  // release broke off.
  readiness::pins_moved(drive);
  if (stopped) {
    return sentence("could not finish freeing up space on " + item.name + ": " + *stopped +
                    "; what was not released stays on this Mac and your files were not touched");
  }
  uint8_t disk_state = 0;
  {
    std::lock_guard<std::mutex> held(drive.cache->mu);
    disk_state = storage_disk_state(*drive.cache);
  }
  service::say("pelkos-daemon: released " + item.name + " (" + std::to_string(sum.blocks) + " blocks, " +
               std::to_string(sum.bytes >> 20) + " MB reclaimed of " + std::to_string(logical >> 20) +
               " MB logical; kept " + std::to_string(sum.unshipped >> 20) + " MB unshipped, " +
               std::to_string(sum.staged >> 20) + " MB staged, " + std::to_string(sum.pinned >> 20) + " MB pinned, " +
               std::to_string(sum.retained >> 20) + " MB retained" +
               service::room::frozen_words(disk_state == service::room::kDiskFine ? 0 : sum.skipped_bytes, disk_state) +
               ")");
  // The reader depends on this order: six sums of eight bytes, then the disk state. The block
  // count and the logical size go to the log only.
  wire::Bytes out;
  wire::put_u64(out, sum.bytes);
  wire::put_u64(out, sum.unshipped);
  wire::put_u64(out, sum.staged);
  wire::put_u64(out, sum.pinned);
  wire::put_u64(out, sum.retained);
  wire::put_u64(out, sum.skipped_bytes);
  wire::put_u8(out, disk_state);
  return out;
}

}  // namespace

wire::OpResult pin(service::Daemon& drive, const wire::Request& request) {
  // Eight bytes of id and one of choice; checked first because the reads below take their values
  // without asking whether they are there. Longer bodies are accepted.
  if (request.body.size() < 9) return sentence("short body");
  wire::Body in(request.body);
  const int64_t id = static_cast<int64_t>(in.u64().value());
  const bool on = in.u8().value() == 1;
  // Copied out in a scope of its own, so that the index lock is free again before either branch,
  // as both of them take it themselves.
  std::optional<index::FileEntry> item;
  {
    std::lock_guard<std::mutex> held(*drive.index_lock);
    auto found = drive.index->entry(id);
    if (!found.ok()) return tree::failed(found.error());
    item = std::move(found).value();
  }
  if (!item) return sentence("no item " + std::to_string(static_cast<uint64_t>(id)));
  return on ? keep_offline(drive, *item) : free_up(drive, *item);
}

}  // namespace pelk::pins
