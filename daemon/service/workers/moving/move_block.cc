/*
 * Encodes how a drive's move stands, from three sources read in turn: the storage record, the
 * stores under the cache lock, and the reported progress. Without a recorded move the reply keeps
 * its full layout, with zeros and empty texts.
 */
#include "daemon/service/workers/moving/move_block.h"

#include <algorithm>
#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/core/stores/storage.h"
#include "daemon/service/workers/moving/progress.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::moving {
namespace {

std::string mount_point_of(const std::optional<stores::Store>& store) {
  return store && store->volume ? store->volume->found.mount.path : std::string();
}

}  // namespace

Result<wire::Bytes, std::string> move_block(Daemon& drive) {
  auto storage = stores::Storage::read(drive.root);
  if (!storage.ok()) return Err(storage.error().text);
  wire::Bytes out;
  if (!storage->previous) {
    wire::put_u8(out, 0);
    wire::put_u8(out, 0);
    wire::put_u64(out, 0);
    for (int i = 0; i < 3; ++i) wire::put_text(out, "");
    wire::put_u64(out, 0);
    wire::put_u64(out, 0);
    return out;
  }
  std::string from_path, to_path;
  bool source_away = false;
  uint64_t resident = 0;
  {
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    const stores::Stores& set = drive.cache->stores;
    from_path = mount_point_of(set.previous);
    to_path = mount_point_of(set.disk);
    source_away = set.previous_state == stores::PreviousState::Away;
    resident = drive.cache->resident;
  }
  Progress seen;
  with_progress(drive.id, [&](Progress& p) {
    // The first call that finds no total stores the cache's resident bytes as one, so later calls
    // measure against the same figure.
    if (p.total == 0) p.total = resident;
    seen = p;
  });
  uint8_t moving = 1, pause = 0;
  uint64_t figure = 0;
  // Pause codes are one above outcome codes, as 0 means none: outcome 2 becomes pause 3.
  if (seen.state <= 6) {
    moving = 2;
    pause = seen.state + 1;
    if (seen.state == 2 || seen.state == 6) figure = seen.figure;
  } else if (seen.state == 9) {
    moving = 2;
  } else if (seen.state == kNothingReported && source_away) {
    moving = 2;
    pause = 2;
  }
  wire::put_u8(out, moving);
  wire::put_u8(out, pause);
  wire::put_u64(out, figure);
  wire::put_text(out, storage->previous_is_mac() ? std::string() : storage->previous->name);
  wire::put_text(out, from_path);
  wire::put_text(out, to_path);
  wire::put_u64(out, seen.done);
  // Done can pass the stored total; 700 done of 500 is sent as 700 of 700.
  wire::put_u64(out, std::max(seen.total, seen.done));
  return out;
}

}  // namespace pelk::service::moving
