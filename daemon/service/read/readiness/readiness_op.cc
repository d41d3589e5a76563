/*
 * Answers how ready an item, or the drive as a whole, is for use offline. A whole-drive request
 * first has the pins weighed again if they moved since. Each request then copies the sweep's
 * shared results, and for a single item the files under it are counted from the index. The reply
 * is a run of fields told apart by position alone, so a change to their order or width has to be
 * made on the reading side too. The sweep, index and cache locks are taken here one after another,
 * never nested.
 */
#include "daemon/service/read/readiness/readiness_op.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/readiness/sweep.h"
#include "daemon/service/read/readiness/weighing.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::readiness {
namespace {

wire::OpResult sentence(std::string text) { return Err(wire::OpError(wire::Sentence{std::move(text)})); }

// Each file lands in exactly one of ready, not_kept, incomplete and damaged, so those four add up
// to files: 2 ready, 1 not kept, 1 incomplete and 1 damaged make 5. missing grows only with
// incomplete files.
struct Counts {
  uint64_t files = 0;
  uint64_t ready = 0;
  uint64_t not_kept = 0;
  uint64_t incomplete = 0;
  uint64_t damaged = 0;
  uint64_t missing = 0;
};

// The storage-unverifiable condition, without waiting for the cache lock: while another holds it,
// the last answer read.
bool storage_unverifiable(service::Daemon& drive) {
  std::unique_lock<std::mutex> held(drive.cache->mu, std::try_to_lock);
  if (!held.owns_lock()) return drive.readiness_cache_flag.load(std::memory_order_acquire);
  // The disk store is tested first, so a cache without one is never asked whether its disk is
  // unusable.
  const bool now = drive.cache->stores.disk && drive.cache->disk_unusable();
  drive.readiness_cache_flag.store(now, std::memory_order_release);
  return now;
}

}  // namespace

wire::OpResult readiness(service::Daemon& drive, const wire::Request& request) {
  // A u64 needs 8 bytes, so past this check the read of the id has a value.
  if (request.body.size() < 8) return sentence("short body");
  wire::Body in(request.body);
  const uint64_t id = in.u64().value();
  uint8_t weighing = 0;
  if (id == kWholeDrive) {
    bool moved = false;
    {
      Sweep& sweep = sweep_of(drive);
      std::lock_guard<std::mutex> held(sweep.lock);
      moved = sweep.pins_moved;
    }
    if (moved) {
      auto weighed = pins_check(drive);
      if (!weighed.ok()) {
        service::say("pelkos-daemon: " + drive.label +
                     ": readiness: cannot weigh what is kept offline against the disk, so the last weighing is served "
                     "as stale: " + weighed.error());
        // Tells the reader that the weighing figures are stale; the request itself still succeeds.
        weighing = 2;
      }
    }
  }
  std::set<int64_t> damaged;
  uint64_t passes = 0;
  std::optional<Clock::time_point> last_pass;
  bool published_unverified = false;
  uint64_t to_download = 0;
  uint64_t free = 0;
  uint64_t automatic = 0;
  std::vector<ShortPin> shortfall;
  {
    Sweep& sweep = sweep_of(drive);
    // Everything is copied under one hold of the lock, so the figures belong together and the
    // index walk below does not block the sweep.
    std::lock_guard<std::mutex> held(sweep.lock);
    damaged = sweep.damaged;
    passes = sweep.passes;
    last_pass = sweep.last_pass_ended;
    published_unverified = sweep.published_unverified;
    to_download = sweep.to_download;
    free = sweep.free;
    automatic = sweep.automatic;
    shortfall = sweep.shortfall;
  }
  Counts counts;
  if (id != kWholeDrive) {
    service::IndexConnection& queries = drive.queries;
    std::unique_lock<std::mutex> held(queries.index ? queries.lock : *drive.index_lock);
    index::Index& ix = queries.index ? *queries.index : *drive.index;
    auto entry = ix.entry(static_cast<int64_t>(id));
    if (!entry.ok()) return tree::failed(entry.error());
    if (!*entry) return sentence("no item " + std::to_string(id));
    auto files = ix.files_under_missing(static_cast<int64_t>(id));
    if (!files.ok()) return tree::failed(files.error());
    for (const index::MissingUnder& f : *files) {
      ++counts.files;
      // The order decides: a file not pinned is not kept even if damaged, and a damaged one is
      // never ready even with nothing missing.
      if (!f.pinned) {
        ++counts.not_kept;
      } else if (damaged.count(f.id)) {
        ++counts.damaged;
      } else if (f.missing == 0) {
        ++counts.ready;
      } else {
        ++counts.incomplete;
        counts.missing += f.missing;
      }
    }
  }
  const bool unverifiable = storage_unverifiable(drive);
  uint8_t flags = 0;
  // Without the first test an item with no files would read as complete, since 0 equals 0.
  if (counts.files != 0 && counts.ready == counts.files) flags |= kComplete;
  if (published_unverified || unverifiable) flags |= kSomeUnverified;
  if (unverifiable) flags |= kStorageUnverifiable;
  // All ones means that no pass has ended yet, which keeps it apart from 0, a pass that ended just
  // now.
  uint64_t since_pass = ~uint64_t{0};
  if (last_pass) {
    since_pass = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *last_pass).count());
  }
  // The part before the list of short pins is 92 bytes: six counts (48), the flags (1), five u64
  // figures (40), the weighing (1) and the list's length (2).
  wire::Bytes out;
  for (uint64_t v : {counts.files, counts.ready, counts.not_kept, counts.incomplete, counts.damaged, counts.missing}) {
    wire::put_u64(out, v);
  }
  wire::put_u8(out, flags);
  wire::put_u64(out, passes);
  wire::put_u64(out, since_pass);
  wire::put_u64(out, to_download);
  wire::put_u64(out, free);
  wire::put_u64(out, automatic);
  wire::put_u8(out, weighing);
  wire::put_u16(out, static_cast<uint16_t>(shortfall.size()));
  for (const ShortPin& pin : shortfall) {
    wire::put_u64(out, static_cast<uint64_t>(pin.id));
    wire::put_u64(out, pin.bytes);
    // Cut where a character ends, so that a long path still reads as text.
    wire::put_text(out, pin.path);
  }
  return tree::capped(std::move(out));
}

}  // namespace pelk::readiness
