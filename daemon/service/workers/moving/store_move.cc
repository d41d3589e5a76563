/*
 * Decodes a move request, turns away what cannot start, and writes an accepted move into the
 * drive's storage record for the mover thread to carry out. The record is written first, then the
 * progress entry is reset, the stores are opened again and the mover is nudged, so the pass that
 * wakes sees the new record and a fresh entry. Refusals go back as ordinary replies with a reason,
 * while undecodable requests and failed reads or writes become errors.
 */
#include "daemon/service/workers/moving/store_move.h"

#include <mutex>

#include "daemon/core/cache/cache.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/workers/moving/progress.h"
#include "daemon/service/workers/moving/reattach.h"
#include "daemon/service/workers/moving/wake.h"
#include "daemon/service/read/room/serving.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::moving {
namespace {

// Serialises op 53's decisions across connections.
std::mutex& deciding() {
  static auto* mu = new std::mutex;
  return *mu;
}

// No refusal gives a 0 byte and two empty texts, so a reader decodes the same three fields either
// way.
wire::Bytes answered(const std::optional<Refusal>& refusal) {
  wire::Bytes out;
  wire::put_u8(out, refusal ? 1 : 0);
  wire::put_text(out, refusal ? refusal->why : "");
  wire::put_text(out, refusal ? refusal->action : "");
  return out;
}

}  // namespace

wire::OpResult store_move(Fleet& fleet, const wire::Request& request, const DestinationCheck& check,
                          std::chrono::nanoseconds bound, const CountWaitingSaves& waiting) {
  wire::Body in(request.body);
  auto id = in.str();
  if (!id.ok()) return tree::failed(id.error());
  auto destination_text = in.str();
  if (!destination_text.ok()) return tree::failed(destination_text.error());
  auto mode = in.u8();
  if (!mode.ok()) return tree::failed(mode.error());
  const std::string destination(*destination_text);

  std::shared_ptr<Daemon> drive = room::serving_drive(fleet, *id);
  if (!drive) return tree::failed("no drive open on this Mac has that id, so its storage cannot be moved");
  if (*mode != 0 && *mode != 2) {
    return answered(Refusal{"Using offline files another Mac left on a disk isn't available yet.", ""});
  }
  if (drive->converging.load()) {
    return answered(Refusal{"This drive is still being set up on this Mac.", "Try again in a minute."});
  }
  // Held until the reply is made, across the destination check too, so a slow disk also holds up
  // calls for other drives; the bound on that check limits the wait.
  std::lock_guard<std::mutex> decisions(deciding());
  if (*mode == 2) {
    auto let = let_go(drive, destination, waiting);
    if (!let.ok()) return tree::failed(let.error());
    return answered(*let);
  }

  auto storage = stores::Storage::read(drive->root);
  if (!storage.ok()) return tree::failed(storage.error().text);
  // Read before the update rewrites the record; it later tells progress() that this move turns
  // back.
  const bool was_moving = storage->previous.has_value();
  std::optional<stores::volume::Named> target;
  if (!destination.empty()) {
    auto judged = volume_for(*drive, destination, *storage, check, bound);
    if (!judged.ok()) return tree::failed(judged.error());
    if (auto* refusal = std::get_if<Refusal>(&*judged)) return answered(*refusal);
    target = std::get<stores::volume::Named>(*judged);
  }
  stores::Storage::Move move = stores::Storage::Move::AlreadyThere;
  // An empty target means this Mac's disk. The outcome comes back through move, and only Moved
  // goes on to reset the progress and wake the mover.
  auto wrote = stores::Storage::update(drive->root, stores::change::move_home(target, &move));
  if (!wrote.ok()) return tree::failed(wrote.error().text);
  switch (move) {
    case stores::Storage::Move::AlreadyThere:
      return answered(std::nullopt);
    case stores::Storage::Move::Busy:
      return answered(Refusal{"This drive's offline files are still moving.",
                              "Let that finish, or move them back where they came from."});
    case stores::Storage::Move::Moved:
      break;
  }
  // Copied out so that the cache lock is released before progress() takes its table's mutex.
  uint64_t resident = 0;
  {
    std::lock_guard<std::mutex> lock(drive->cache->mu);
    resident = drive->cache->resident;
  }
  progress(drive->id, was_moving, resident);
  say(drive->label + ": this drive's offline files are moving to " + (target ? "another disk" : "this Mac"));
  // Should the stores not open now, the drive keeps its old set and the mover's passes wait.
  (void)reattach(*drive);
  nudge();
  return answered(std::nullopt);
}

}  // namespace pelk::service::moving
