// The store actions of LiveStores: checking a disk, moving there, cancelling, letting go of an away
// source disk, answering for an away storage disk, and forgetting what a finished move left shown.
#include <QPointer>

#include "app/services/settings/live/live_settings_stores.h"

namespace pelk::app::views {

using models::MoveState;
namespace Move = models::Move;

namespace {

// Puts a refusal's reason and its advice into one text: "No room." and "Free some space." become
// "No room. Free some space.". With no reason the advice stands alone, without a leading space.
// The rewording then runs over the joined text.
std::string joined(const std::string& why, const std::string& action) {
  std::string text = why;
  if (!action.empty()) text += (text.empty() ? "" : " ") + action;
  return LiveStores::rewordForDisplay(text);
}

}  // namespace

// Has three kinds of result: an empty string for the disk the device itself uses, a path for
// another disk, and none when the disk cannot be found. Callers must keep the empty string and
// none apart. The current disk is matched by name before any path is looked at, so it gives the
// empty string even if the choice carries a path.
std::optional<std::string> chosenDiskPath(const DiskChoice& choice, const LocalDisks::Listing& listing) {
  if (listing.current && listing.current->name == choice.name) return std::string();
  std::optional<std::string> path = choice.path;
  // The move card names a disk only: the service finds it among the disks it offers.
  if (!path)
    for (const DiskChoice& disk : listing.eligible)
      if (disk.name == choice.name && disk.path) {
        // The first offered disk of that name that has a path wins.
        path = disk.path;
        break;
      }
  if (!path) return std::nullopt;
  // The root path is another way to name the device's own disk, so it gets the same empty form.
  if (*path == "/") return std::string();
  return path;
}

// Finds out whether a drive's files can go to a disk, without moving anything. The result is kept
// as the drive's move state, while the answer only says that the check was started. A good result
// also leaves an entry in `checked_`, which moveStore needs before it sends a move.
void LiveStores::checkMove(const std::string& drive, const DiskChoice& choice, Answer answer) {
  const std::optional<std::string> path =
      chosenDiskPath(choice, pieces_.disks ? pieces_.disks() : LocalDisks::Listing{});
  if (!path)
    return answerSoon(std::move(answer),
                      SettingsOutcome::failed("Plug in the disk you want, and it shows up here to choose. Nothing moved."));
  auto status = stores_.find(drive);
  // While a move is running, the name of the store's disk does not settle the matter, so the check
  // goes on. Otherwise there is nothing to move, and an earlier move state is dropped.
  if (choice.name == storeDiskName(drive) && (status == stores_.end() || !status->second.moving)) {
    moves_.erase(drive);
    emit changed();
    return answerSoon(std::move(answer),
                      SettingsOutcome::done(driveName(drive) + " already keeps its files on " + choice.name + "."));
  }
  // Set and announced before the request, so the page can show the check while the reply is on its
  // way.
  setMove(drive, Move::Checking{choice.name});
  emit changed();
  // The device's own disk is judged here from local figures, without asking the daemon.
  if (path->empty()) {
    models::DriveSpace space;
    if (pieces_.perDrive)
      if (auto perDrive = pieces_.perDrive())
        if (auto it = perDrive->find(drive); it != perDrive->end()) space = it->second;
    // The figure that came with the choice may be old, so a fresh reading replaces it where there
    // is one.
    uint64_t free = choice.free;
    const LocalDisks::Listing listing = pieces_.disks ? pieces_.disks() : LocalDisks::Listing{};
    if (listing.current && listing.current->path)
      if (auto read = pieces_.freeBytes(*listing.current->path)) free = *read;
    // Only the files kept offline have to fit. With 10 GB kept, 10 GB free is enough and 9 GB is
    // not.
    if (free < space.keptOffline) {
      // Removes an earlier good check too, so moveStore cannot go ahead on it.
      checked_.erase(drive);
      setMove(drive, Move::NotEnoughSpace{choice.name, space.keptOffline, free});
    } else {
      checked_[drive] = Checked{"", choice.name, space.resident};
      setMove(drive, Move::Ready{choice.name, space.resident, ""});
    }
    emit changed();
    return answerSoon(std::move(answer), SettingsOutcome::started(""));
  }
  // The reply comes later, so the callback holds its own copies of the drive, the choice and the
  // path.
  driveRequest(drive, DaemonOp::storeCheck, StoreWire::storeCheckRequest(drive, *path),
               [this, drive, choice, path = *path, answer = std::move(answer)](const Reply& reply) {
    if (!reply) {
      log_.error("OP_STORE_CHECK for %{public}s failed: %{public}s", driveName(drive), reply.error().description());
      // A failed check names the disk the files are on now, not the one that was asked about.
      setMove(drive, Move::Failed{daemonText(reply.error()), storeDiskName(drive)});
    } else if (auto check = StoreWire::Check::decode(reply.value()); !check) {
      log_.error("OP_STORE_CHECK for %{public}s answered %ld bytes that do not parse", driveName(drive),
                 reply.value().size());
      setMove(drive, Move::Failed{"PELK DRIVE couldn\u2019t read the check of " + choice.name + ".", storeDiskName(drive)});
    } else {
      // Only a disk the daemon found ready is moved to without a fresh check: a refused one is
      // checked again first.
      if (check->verdict == StoreWire::Verdict::ok)
        checked_[drive] = Checked{path, choice.name, check->resident};
      else
        checked_.erase(drive);
      MoveState state = models::moveFromCheck(*check, choice.name);
      // Only explains a refusal in the log and does not change it. With 30 GB needed, a floor of
      // 10 GB and a local reading of 45 GB, the line is written because 45 is at least 40.
      if (std::holds_alternative<Move::NotEnoughSpace>(state))
        if (auto here = pieces_.freeBytes(path); here && *here >= check->needed + check->floor)
          log_.error("%{public}s: the engine reads %llu bytes free above its floor, Finder %llu: purgeable space the "
                     "engine does not count yet (#1685), so the move is refused",
                     choice.name, check->freeAboveFloor, *here);
      setMove(drive, std::move(state));
    }
    emit changed();
    answer(SettingsOutcome::started(""));
  });
}

// Moves only to a disk whose check is on record under the same name. Without that it runs the
// check and stops there, so a further call is needed to start the move.
void LiveStores::moveStore(const std::string& drive, const DiskChoice& choice, Answer answer) {
  auto entry = checked_.find(drive);
  if (entry == checked_.end() || entry->second.name != choice.name) return checkMove(drive, choice, std::move(answer));
  // Copied because `checked_` may change before the reply comes.
  const Checked checked = entry->second;
  // Read before the request, since a move that has started can change which disk the store names.
  const std::string from = storeDiskName(drive);
  driveRequest(drive, DaemonOp::storeMove, StoreWire::moveRequest(drive, checked.path, false),
               [this, drive, checked, from, answer = std::move(answer)](const Reply& reply) {
    if (!reply) {
      log_.error("OP_STORE_MOVE for %{public}s failed: %{public}s", driveName(drive), reply.error().description());
      setMove(drive, Move::Failed{daemonText(reply.error()), from});
    } else if (auto moved = StoreWire::Moved::decode(reply.value()); !moved) {
      log_.error("OP_STORE_MOVE for %{public}s answered %ld bytes that do not parse", driveName(drive),
                 reply.value().size());
      setMove(drive, Move::Failed{"PELK DRIVE couldn\u2019t read its answer.", from});
    } else {
      // Set for a refused move as well as a started one, so the page shows either. Only a started
      // move is watched.
      setMove(drive, models::moveFromMoved(*moved, checked.name, checked.bytes, from));
      if (moved->started) {
        log_.log("%{public}s is moving its files to %{public}s", driveName(drive), checked.name);
        // Cleared before watching begins, so that nothing noted for an earlier move counts for
        // this one.
        first_seen_.erase(drive);
        watch(drive);
      } else {
        log_.error("moving %{public}s was refused: %{public}s", driveName(drive), moved->why);
      }
    }
    emit changed();
    answer(SettingsOutcome::started(""));
  });
}

// There is no separate cancel request: the daemon is asked to move the files back to the disk they
// came from.
void LiveStores::cancelMove(const std::string& drive, Answer answer) {
  auto found = stores_.find(drive);
  if (found == stores_.end() || !found->second.moving)
    return answerSoon(std::move(answer), SettingsOutcome::failed(driveName(drive) + " isn\u2019t moving any more."));
  const StoreWire::Status status = found->second;
  // An empty source name means the device's own disk, which is sent as an empty path. A source
  // with a name but no path is a disk that is not connected, and the files cannot go back to it
  // yet.
  std::string back = status.from, backPath = status.fromPath;
  if (back.empty()) {
    back = homeDiskName();
    backPath.clear();
  } else if (backPath.empty()) {
    return answerSoon(std::move(answer),
                      SettingsOutcome::failed("Plug in " + back +
                                              " to move the files back to it, or let the move finish. Nothing is "
                                              "lost either way."));
  }
  driveRequest(drive, DaemonOp::storeMove, StoreWire::moveRequest(drive, backPath, false),
               [this, drive, back, status, answer = std::move(answer)](const Reply& reply) {
    // A failure here leaves the move state alone, because the move itself is still running.
    if (!reply) return answer(SettingsOutcome::failed(daemonText(reply.error()) + " The move goes on."));
    auto moved = StoreWire::Moved::decode(reply.value());
    if (!moved) return answer(SettingsOutcome::failed("PELK DRIVE couldn\u2019t read its answer. The move goes on."));
    if (!moved->started) return answer(SettingsOutcome::failed(joined(moved->why, moved->action)));
    log_.log("moving %{public}s was cancelled; what came over goes back", driveName(drive));
    // Uses the status copied when cancelling was asked for, so the amount moved is the one known
    // at that time.
    setMove(drive, Move::Cancelled{back, 0, status.moved, false});
    first_seen_.erase(drive);
    emit changed();
    watch(drive);
    answer(SettingsOutcome::started(""));
  });
}

// Allowed only while the move is paused because its source disk is away. A move that is not
// paused, or is paused for another reason, is refused here without asking the daemon.
void LiveStores::letGoOfAwayDisk(const std::string& drive, Answer answer) {
  auto found = stores_.find(drive);
  if (found == stores_.end() || !found->second.moving || found->second.pause != StoreWire::Pause::sourceAway)
    return answerSoon(std::move(answer), SettingsOutcome::failed("That disk is connected, so the move finishes by itself."));
  const std::string from = found->second.from.empty() ? homeDiskName() : found->second.from;
  const std::string onto = storeDiskName(drive);
  // Sends the destination the move already has, now with the last flag set. The other move
  // requests in these actions pass false there.
  driveRequest(drive, DaemonOp::storeMove, StoreWire::moveRequest(drive, found->second.toPath, true),
               [this, drive, from, onto, answer = std::move(answer)](const Reply& reply) {
    if (!reply) return answer(SettingsOutcome::failed(daemonText(reply.error()) + " Nothing was let go of."));
    auto moved = StoreWire::Moved::decode(reply.value());
    if (!moved) return answer(SettingsOutcome::failed("PELK DRIVE couldn\u2019t read its answer. Nothing was let go of."));
    // The store is read again before the answer goes out, also when the daemon refused, so the
    // page does not pair the answer with an old status.
    refreshStore(drive, [this, drive, from, onto, moved = *moved, answer] {
      if (!moved.started) return answer(SettingsOutcome::failed(joined(moved.why, moved.action)));
      log_.log("%{public}s let go of the away disk its move was emptying", driveName(drive));
      answer(SettingsOutcome::done("Let go of " + from + ". Files kept offline download again onto " + onto + "."));
    });
  });
}

// The payload is the drive's id as a wire string, followed by the single answer byte.
void LiveStores::answerAwayDisk(const std::string& drive, uint8_t answerByte, Answer answer) {
  Bytes payload = wireString(drive);
  payload.push_back(answerByte);
  driveRequest(drive, DaemonOp::storeAway, std::move(payload),
               [this, drive, answerByte, answer = std::move(answer)](const Reply& reply) {
    if (!reply) return answer(SettingsOutcome::failed(daemonText(reply.error()) + " Nothing changed."));
    refreshStore(drive, [answerByte, body = reply.value(), answer] {
      auto away = StoreWire::Away::decode(body);
      // The daemon's own sentence is preferred. A reply that cannot be read, or has no sentence,
      // still counts as done and gets a fixed text, which depends on whether the byte was 1.
      const std::string sentence = away ? rewordForDisplay(away->answer) : std::string();
      if (!sentence.empty()) return answer(SettingsOutcome::done(sentence));
      answer(SettingsOutcome::done(answerByte == 1 ? "Using this device until it\u2019s back." : "Saved."));
    });
  });
}

// Drops only a move state that is no longer running. If there is none, or the move still runs,
// nothing changes and no signal is sent.
void LiveStores::forgetMove(const std::string& drive) {
  auto found = moves_.find(drive);
  if (found == moves_.end() || models::moveRuns(found->second)) return;
  moves_.erase(found);
  emit changed();
}

}  // namespace pelk::app::views
