#include "daemon/service/read/room/store_check.h"

#include <memory>
#include <mutex>
#include <optional>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/room/serving.h"
#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/workers/upkeep/one_job.h"

namespace pelk::service::room {
namespace {

using Outcome = Result<CheckAnswer, std::string>;

// The checks running now, one per (drive id, disk path). A check of a hanging disk writes up to its
// probe size and holds a thread for as long as the disk hangs, so a call that finds one running
// waits for that check's answer instead of starting another.
OneJob<Outcome>& running() {
  static auto* table = new OneJob<Outcome>;  // outlives detached check threads at exit
  return *table;
}

// The path as the table keys it: trailing slashes do not make another disk.
std::string keyed_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

// Refused, with the figures the check never measured left at 0.
CheckAnswer refused(std::string why, std::string action, uint64_t needed) {
  CheckAnswer a;
  a.verdict = 1;
  a.why = std::move(why);
  a.action = std::move(action);
  a.needed = needed;
  return a;
}

wire::Bytes encoded(const CheckAnswer& a) {
  wire::Bytes out;
  wire::put_u8(out, a.verdict);
  wire::put_text(out, a.why);
  wire::put_text(out, a.action);
  wire::put_text(out, a.note);
  wire::put_u8(out, a.filesystem);
  wire::put_u64(out, a.needed);
  wire::put_u64(out, a.resident);
  wire::put_u64(out, a.free_above_floor);
  wire::put_u64(out, a.floor);
  wire::put_u32(out, a.mbps);
  return out;
}

}  // namespace

std::string disk_name(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return last.empty() ? "That disk" : std::string(last);
}

wire::OpResult store_check(Fleet& fleet, const wire::Request& request, StoreCheck check, std::chrono::seconds bound) {
  wire::Body in(request.body);
  auto id = in.str();
  if (!id.ok()) return tree::failed(id.error());
  CheckAsked asked;
  asked.drive_id = std::string(*id);
  auto path = in.str();
  if (!path.ok()) return tree::failed(path.error());
  asked.path = std::string(*path);

  std::shared_ptr<Daemon> drive = serving_drive(fleet, asked.drive_id);
  if (!drive) return tree::failed("no drive open on this Mac has that id, so its storage cannot be checked");
  {
    tree::Asked ix = tree::reads_of(*drive);
    auto pinned = ix->pinned_bytes();
    if (!pinned.ok()) return tree::failed(pinned.error());
    asked.pinned = *pinned;
  }
  uint64_t resident = 0;
  {
    std::lock_guard<std::mutex> lock(drive->cache->mu);
    resident = drive->cache->resident;
    asked.limit = drive->cache->limit;
  }
  auto storage = stores::Storage::read(drive->root);
  if (!storage.ok()) return tree::failed(storage.error().text);
  asked.storage = std::move(*storage);
  const std::string disk = disk_name(asked.path);
  const uint64_t needed = asked.pinned;

  const std::string key = asked.drive_id + '\n' + keyed_path(asked.path);
  std::optional<Outcome> outcome =
      running().run(key, [check = std::move(check), asked = std::move(asked)] { return check(asked); }, bound);
  if (!outcome) {
    say("a storage check did not finish in " + std::to_string(bound.count()) +
        " s; it is answered as a disk that is not answering, and finishes on its own thread");
    return encoded(refused(disk + " isn't answering.", "Run a file-system check on it, or pick another disk.",
                           needed));
  }
  if (!outcome->ok()) {
    if (outcome->error().empty()) {
      return encoded(refused(disk + " isn't connected.", "Plug it in, or pick another disk.", needed));
    }
    return tree::failed("this disk's details could not be read: " + outcome->error());
  }
  CheckAnswer answer = std::move(**outcome);
  answer.resident = resident;
  return encoded(answer);
}

}  // namespace pelk::service::room
