/*
 * Asks each drive's engine where it keeps its files, turns the answers into move states for
 * display, and follows a running move until it ends. Requests run on a worker and their replies
 * are posted back to the GUI thread, where the maps of statuses, moves, first sightings and
 * watches are updated. A refresh that finds a move running starts a watch, which asks again one
 * second after each reply. When the move stops running, the watch ends and the cache and device
 * state are refreshed.
 */
#include "app/services/settings/live/live_settings_stores.h"

#include <QPointer>
#include <cmath>

#include "app/account/gateway_dispatch.h"

namespace pelk::app::views {

using models::MoveState;

LiveStores::LiveStores(LiveStorePieces pieces, QObject* parent)
    : QObject(parent), pieces_(std::move(pieces)), log_(desktop::appLogger("settings")) {}

// The waits go first so that no further step starts. Closing the work then waits for requests
// still holding a ticket, since their workers post to this object.
LiveStores::~LiveStores() {
  watching_.clear();
  work_.close();
}

// Estimates from the average rate since the move was first seen. With 100 moved at first, 400
// after 30 seconds and 1900 to move, the rate is 10 a second, the remaining 1500 take 150 seconds,
// and 2.5 minutes round up to 3.
std::optional<int> LiveStores::minutesLeft(const std::optional<Seen>& first, const StoreWire::Status& status,
                                           std::chrono::system_clock::time_point now) {
  // Progress since the first sighting is required, so the rate below can't be zero, and the first
  // reply of a move gives no estimate. A move with nothing left gives none either.
  if (!first || !(first->moved < status.moved && status.moved < status.toMove)) return std::nullopt;
  // The floor keeps the division sound if both readings share an instant or the clock was set
  // back.
  const double elapsed = std::max(std::chrono::duration<double>(now - first->at).count(), 0.001);
  const double rate = static_cast<double>(status.moved - first->moved) / elapsed;
  const double minutes = std::ceil(static_cast<double>(status.toMove - status.moved) / rate / 60.0);
  // A crawl over a large store gives a figure nobody can use, and past an int's range its
  // conversion would be undefined.
  if (!(minutes <= kLongestEstimate)) return std::nullopt;
  return std::max(1, static_cast<int>(minutes));
}

std::string LiveStores::rewordForDisplay(const std::string& text) { return models::rewordEngineText(text); }

// Only an error the engine itself reported has text worth showing; every other kind, such as no
// connection, becomes one plain sentence.
std::string LiveStores::daemonText(const DaemonError& error) {
  if (error.kind == DaemonError::daemonError) return rewordForDisplay(withoutFailureStamp(error.text));
  return "PELK DRIVE didn\u2019t answer.";
}

std::string LiveStores::driveName(const std::string& drive) const {
  if (pieces_.drives)
    for (const StoreDrive& d : pieces_.drives())
      if (d.id == drive) return d.name;
  return "this drive";
}

// Prefers the name in the disk listing, then the home volume's, then a generic phrase, so there is
// a name even when neither piece is set.
std::string LiveStores::homeDiskName() const {
  if (pieces_.disks)
    if (auto current = pieces_.disks().current) return current->name;
  return pieces_.homeVolume ? pieces_.homeVolume() : std::string("this device");
}

// Uses the last status read. A store kept elsewhere gets its listed disk's name, or the name from
// the status if that disk isn't listed; a drive with no status yet counts as being on the home
// disk.
std::string LiveStores::storeDiskName(const std::string& drive) const {
  auto status = stores_.find(drive);
  if (status != stores_.end() && status->second.away.place != StoreWire::Place::onThisDevice) {
    const std::string& named = status->second.away.disk;
    if (pieces_.disks)
      if (auto listed = LocalDisks::storageDisk(pieces_.disks(), named)) return listed->name;
    return named;
  }
  return homeDiskName();
}

// Looks the socket up anew for each request, so a drive that has left the list is answered with
// notConnected and no worker is started.
void LiveStores::driveRequest(const std::string& drive, DaemonOp op, Bytes payload,
                              std::function<void(const Reply&)> done) {
  std::optional<std::string> socket;
  if (pieces_.drives)
    for (const StoreDrive& d : pieces_.drives())
      if (d.id == drive) {
        socket = d.socket;
        break;
      }
  QPointer<LiveStores> self(this);
  if (!socket) {
    // Answered as every reply is: later, on the GUI thread.
    account::postTo(this, [self, done] {
      if (self) done(Reply(Err(DaemonError{DaemonError::notConnected})));
    });
    return;
  }
  // No ticket means the object is closing: the request is dropped and done is never called.
  auto ticket = work_.enter();
  if (!ticket) return;
  // The client is obtained here, on the calling thread; only the blocking request runs on the
  // worker.
  account::runOnWorker([self, ticket, client = pieces_.client(*socket), op, payload = std::move(payload),
                        done = std::move(done), context = this]() mutable {
    Reply reply = client->request(op, payload);
    // The context is posted to only while its ticket is held, and its destructor waits for that.
    account::postTo(context, [self, reply = std::move(reply), done = std::move(done)] {
      if (self) done(reply);
    });
    // Released only after the post, because the destructor may finish as soon as the last ticket
    // is gone.
    ticket.reset();
  });
}

void LiveStores::refreshStores() {
  if (!pieces_.drives) return;
  for (const StoreDrive& d : pieces_.drives()) refreshStore(d.id);
}

void LiveStores::refreshStore(const std::string& drive, std::function<void()> done) {
  refreshOne(drive, false, [done = std::move(done)](bool) {
    if (done) done();
  });
}

// Passes gone as true only when a watched drive is no longer connected, which tells the watch to
// stop. Other failures pass false, keep the last known status and move, and let a watch try again.
void LiveStores::refreshOne(const std::string& drive, bool watched, std::function<void(bool gone)> done) {
  driveRequest(drive, DaemonOp::storeStatus, StoreWire::storeStatusRequest(drive),
               [this, drive, watched, done = std::move(done)](const Reply& reply) {
    if (!reply) {
      const DaemonError& error = reply.error();
      if (error.kind == DaemonError::daemonError && error.text.find("unknown opcode") != std::string::npos) {
        // Logged only when the flag turns false, not at each refresh. A later status that parses
        // sets it true again.
        if (serves_moves_ != false)
          log_.error("the running engine predates OP_STORE_STATUS: moving a drive is drawn Coming soon until it "
                     "updates");
        serves_moves_ = false;
        emit changed();
        return done(false);
      }
      if (watched && error.kind == DaemonError::notConnected) {
        // The drive left this device mid-move: each second would ask it again for ever.
        log_.error("where %{public}s keeps its files could not be read: %{public}s; its move is watched no more",
                   driveName(drive), error.description());
        return done(true);
      }
      log_.error("where %{public}s keeps its files could not be read: %{public}s", driveName(drive),
                 error.description());
      return done(false);
    }
    auto status = StoreWire::Status::decode(reply.value());
    if (!status) {
      log_.error("where %{public}s keeps its files could not be read: %{public}s", driveName(drive),
                 "a reply of " + std::to_string(reply.value().size()) + " bytes that does not parse");
      return done(false);
    }
    serves_moves_ = true;
    stores_[drive] = *status;
    // try_emplace keeps the first sighting through later replies, so the rate is measured over the
    // whole time watched. Erasing it when nothing moves lets the next move start its own count.
    if (status->moving)
      first_seen_.try_emplace(drive, Seen{pieces_.now(), status->moved});
    else
      first_seen_.erase(drive);
    auto seen = first_seen_.find(drive);
    const std::optional<int> estimate =
        minutesLeft(seen == first_seen_.end() ? std::nullopt : std::optional(seen->second), *status, pieces_.now());
    auto previous = moves_.find(drive);
    // The previous state goes in with the new status, so it must be looked up before setMove
    // replaces or erases it.
    setMove(drive, models::moveFromStatus(
                       *status, previous == moves_.end() ? std::nullopt : std::optional(previous->second),
                       homeDiskName(), estimate));
    emit changed();
    auto now = moves_.find(drive);
    // Any refresh can start the watch, so a move already running when first read is followed too.
    // For a drive already watched this does nothing, and done carries the watch on.
    if (now != moves_.end() && models::moveRuns(now->second)) watch(drive);
    done(false);
  });
}

// One watch for each drive: a second would double the requests.
void LiveStores::watch(const std::string& drive) {
  if (watching_.contains(drive)) return;
  watching_.emplace(drive, pieces_.waits());
  watchStep(drive);
}

void LiveStores::watchStep(const std::string& drive) {
  auto wait = watching_.find(drive);
  if (wait == watching_.end()) return;
  auto state = moves_.find(drive);
  if (state != moves_.end() && models::moveRuns(state->second)) {
    // The next wait starts only after the reply, so a slow engine delays the watch and its
    // requests don't pile up.
    wait->second->start(std::chrono::seconds(1), [this, drive] {
      refreshOne(drive, true, [this, drive](bool gone) {
        if (!gone) return watchStep(drive);
        watching_.erase(drive);
      });
    });
    return;
  }
  // The move no longer runs, so the files may now lie on another disk; the cache and device state
  // are read again to match.
  watching_.erase(drive);
  if (pieces_.refreshCache) pieces_.refreshCache();
  if (pieces_.refreshDeviceState) pieces_.refreshDeviceState();
}

void LiveStores::setMove(const std::string& drive, std::optional<MoveState> state) {
  if (state)
    moves_.insert_or_assign(drive, std::move(*state));
  else
    moves_.erase(drive);
}

// Posts the answer, so a caller never gets it before its own call returns; it is dropped if this
// object goes first.
void LiveStores::answerSoon(Answer answer, SettingsOutcome outcome) {
  QPointer<LiveStores> self(this);
  account::postTo(this, [self, answer = std::move(answer), outcome = std::move(outcome)] {
    if (self && answer) answer(outcome);
  });
}

}  // namespace pelk::app::views
