// Op 7: clearing the cache of every serving drive or of one, each on a connection of its own so
// that clearing holds none of the drive's connections, with a running count operation 58 reports.
#include <algorithm>
#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/evict.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/room/frozen_words.h"
#include "daemon/service/read/room/room_ops.h"
#include "daemon/service/read/room/serving.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/text.h"

namespace pelk::service::room {
namespace {

uint64_t plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
// Whole units of 1048576 bytes, rounded down, so 1048575 bytes print as 0. Used for the log only;
// the reply carries exact bytes.
std::string mb(uint64_t bytes) { return std::to_string(bytes >> 20); }

// The clear's running count, in the drive's list while the clear runs.
class Registered {
 public:
  // The list and this object share one counter, which the clear advances, so whoever reads the
  // list can follow it without waiting for the clear.
  explicit Registered(Daemon& drive) : drive_(drive), count_(std::make_shared<std::atomic<uint64_t>>(0)) {
    std::lock_guard<std::mutex> lock(drive_.runs.lock);
    drive_.runs.value.running.push_back(count_);
  }
  // Runs on the error returns of the clear too, so a failed run also leaves the list and records
  // what it had freed.
  ~Registered() {
    std::lock_guard<std::mutex> lock(drive_.runs.lock);
    // Compares pointers, so of two clears running on one drive each removes only its own entry.
    // The removal and the final figure happen under one lock, leaving no gap between them for a
    // reader that holds it.
    std::erase(drive_.runs.value.running, count_);
    drive_.runs.value.last_freed = count_->load(std::memory_order_acquire);
  }
  // A copy's destructor would take the entry off the list while the clear still ran.
  Registered(const Registered&) = delete;
  Registered& operator=(const Registered&) = delete;
  const cache::Progress& count() const { return count_; }

 private:
  // A plain reference: the caller's shared_ptr has to keep the drive alive for as long as this
  // object exists.
  Daemon& drive_;
  cache::Progress count_;
};

// Call with the cache lock held. A disk that is away is tested first, and a missing disk or volume
// entry counts as fine.
uint8_t disk_state(const cache::Cache& cache) {
  if (cache.stores.disk_away) return kDiskAway;
  if (cache.stores.disk && cache.stores.disk->volume) return cache.stores.disk->volume->writable ? kDiskFine : kDiskReadOnly;
  return kDiskFine;
}

struct Sums {
  cache::ClearReport report;
  uint64_t frozen = 0;
  uint8_t state = kDiskFine;
  std::vector<std::string> labels;
};

}  // namespace

wire::OpResult clear(Fleet& fleet, const wire::Request& request) {
  std::vector<std::shared_ptr<Daemon>> chosen;
  std::string asked;
  if (request.body.empty()) {
    chosen = serving_drives(fleet);
  } else {
    wire::Body in(request.body);
    auto id = in.str();
    if (!id.ok()) return tree::failed(id.error());
    asked = std::string(*id);
    // Walks the slots itself so that a named drive which is not serving answers with its own
    // error. A drive without a cache is not chosen and ends in the refusal below.
    for (size_t i = 0; i < fleet.size(); ++i) {
      Slot& slot = *fleet.slot(i);
      if (slot.id() != asked) continue;
      auto serving = slot.serving();
      if (!serving.ok()) return tree::failed(std::move(serving).error());
      if ((*serving)->cache) chosen.push_back(std::move(*serving));
      break;
    }
  }
  if (chosen.empty()) {
    return tree::failed("no drive called " + platform::quoted(asked) + " is served here, so nothing was cleared");
  }

  Sums sums;
  for (const auto& drive : chosen) {
    // Lives for one turn of the loop, so each drive is listed only while it is itself being
    // cleared.
    Registered run(*drive);
    std::string path;
    {
      std::lock_guard<std::mutex> lock(drive->cache->mu);
      // The path is copied out so that opening the index happens without the cache lock.
      path = drive->cache->index_path();
    }
    auto ix = index::Index::open(path);
    if (!ix.ok()) return tree::failed(ix.error());
    // A failure ends the operation at this drive; drives handled before it stay cleared.
    auto cleared = cache::clear_unlocked_counting(*drive->cache, *ix, run.count());
    if (!cleared.ok()) return tree::failed(cleared.error().text());
    uint8_t state = kDiskFine;
    {
      std::lock_guard<std::mutex> lock(drive->cache->mu);
      // Read after the clear, since it has to explain the bytes that the clear left behind.
      state = disk_state(*drive->cache);
    }
    // With the storage disk unusable, what stays resident beyond the kept figures stays on that disk.
    const uint64_t frozen = state == kDiskFine ? 0 : cleared->other;
    say(drive->label + ": cleared " + std::to_string(cleared->blocks) + " blocks, " + mb(cleared->bytes) +
        " MB; kept " + mb(cleared->unshipped) + " MB unshipped, " + mb(cleared->staged) + " MB staged, " +
        mb(cleared->pinned) + " MB pinned, " + mb(cleared->retained) + " MB retained" + frozen_words(frozen, state));
    cache::ClearReport& r = sums.report;
    r.bytes = plus(r.bytes, cleared->bytes);
    r.unshipped = plus(r.unshipped, cleared->unshipped);
    r.staged = plus(r.staged, cleared->staged);
    r.pinned = plus(r.pinned, cleared->pinned);
    r.retained = plus(r.retained, cleared->retained);
    sums.frozen = plus(sums.frozen, frozen);
    // Only drives with frozen bytes count here, and a disk that is away outranks a read-only one
    // in either order: read-only then away gives away, and away then read-only stays away.
    if (frozen > 0 && (sums.state == kDiskFine || state == kDiskAway)) sums.state = state;
    sums.labels.push_back(drive->label_now());
  }

  wire::Bytes out;
  wire::put_u64(out, sums.report.bytes);
  wire::put_u64(out, sums.report.unshipped);
  wire::put_u64(out, sums.report.staged);
  wire::put_u64(out, sums.report.pinned);
  wire::put_u64(out, sums.report.retained);
  // Labels past 65535 are left out, while the sums still include their drives.
  const size_t n = std::min<size_t>(sums.labels.size(), UINT16_MAX);
  wire::put_u16(out, static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i) wire::put_text(out, sums.labels[i]);
  wire::put_u64(out, sums.frozen);
  wire::put_u8(out, sums.state);
  return out;
}

}  // namespace pelk::service::room
