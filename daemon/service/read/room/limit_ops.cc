// Ops 50 and 56: checking a shared cache limit against what this Mac can give, and setting or
// clearing one drive's own limit, stored in the drive's storage record and applied to its cache.
#include <algorithm>
#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/core/stores/storage.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/room/limit_cap.h"
#include "daemon/service/read/room/room_ops.h"
#include "daemon/service/read/room/serving.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::room {
namespace {

// Both operations refuse with this text instead of granting a limit they could not check.
constexpr const char* kCapUnknown =
    "this Mac's free space could not be read, so the largest cache limit it can give is not known";

std::string mb(uint64_t bytes) { return std::to_string(bytes >> 20); }

}  // namespace

// Only answers and logs; nothing is stored or applied here. Asking for 50 GB when 30 GB is the
// largest returns 30 GB for both figures.
wire::OpResult check_limit(Fleet& fleet, const wire::Request& request) {
  wire::Body in(request.body);
  auto asked = in.u64();
  if (!asked.ok()) return tree::failed(asked.error());
  const std::optional<uint64_t> largest = fleet_limit_cap(serving_drives(fleet));
  if (!largest) return tree::failed(kCapUnknown);
  const uint64_t granted = std::min(*asked, *largest);
  if (*largest < *asked) {
    say("a cache limit of " + mb(*asked) + " MB was asked for and " + mb(granted) +
        " MB granted: the cache holds plus the free space less the floor is " + mb(*largest) + " MB");
  }
  wire::Bytes out;
  wire::put_u64(out, granted);
  wire::put_u64(out, *largest);
  return out;
}

// A limit of 0 skips the whole capacity check, so a drive's own limit can be cleared even while
// free space cannot be read. The reply then carries 0 for both granted and largest.
wire::OpResult drive_limit(Fleet& fleet, const wire::Request& request) {
  wire::Body in(request.body);
  auto id_read = in.str();
  if (!id_read.ok()) return tree::failed(id_read.error());
  const std::string id(*id_read);
  auto asked = in.u64();
  if (!asked.ok()) return tree::failed(asked.error());

  std::shared_ptr<Daemon> drive = serving_drive(fleet, id);
  if (!drive) return tree::failed("no drive open on this Mac has that id, so its cache limit cannot be set");

  uint64_t granted = 0, largest = 0;
  std::optional<uint64_t> own;
  if (*asked > 0) {
    // Asked for this drive alone, so only its own resident bytes count towards the cap, not those
    // of the other drives.
    std::optional<uint64_t> cap = fleet_limit_cap({drive});
    if (!cap) return tree::failed(kCapUnknown);
    // Going on would store a real limit of 0 bytes, whereas a 0 in the request means having no own
    // limit.
    if (*cap == 0) {
      return tree::failed("this Mac has no room above its safety margin for this drive's cache now (largest limit it "
                          "can give: 0 MB), so the limit was not changed");
    }
    largest = *cap;
    granted = std::min(*asked, largest);
    own = granted;
  }
  // The record is written before the cache is touched, so a failed write leaves the running limit
  // as it was. An empty value clears the stored limit.
  auto stored = stores::Storage::update(drive->root, stores::change::set_limit(own));
  if (!stored.ok()) return tree::failed(stored.error().text);

  const uint64_t budget = fleet.budget();
  // The shared budget still bounds the drive: with a budget of 20 GB and 30 GB granted, 20 GB is
  // applied while the record keeps 30 GB.
  const uint64_t applied = own ? std::min(budget, granted) : budget;
  {
    std::lock_guard<std::mutex> lock(drive->cache->mu);
    auto limited = drive->cache->limit_to(applied);
    if (!limited.ok()) return tree::failed(limited.error().described());
  }
  if (own) {
    say("drive " + drive->id + ": its cache is limited to " + mb(granted) + " MB of the shared " + mb(budget) +
        " MB (asked " + mb(*asked) + " MB)");
  } else {
    say("drive " + drive->id + ": its own cache limit is cleared; it shares the whole " + mb(budget) + " MB");
  }
  wire::Bytes out;
  // The flag tells a cleared limit from a set one; the applied figure at the end is filled in both
  // cases.
  wire::put_u8(out, own ? 1 : 0);
  wire::put_u64(out, granted);
  wire::put_u64(out, largest);
  wire::put_u64(out, applied);
  return out;
}

}  // namespace pelk::service::room
