/*
 * Offers are checked on the GUI thread, the request runs on a worker, and the reply is posted back
 * to answered(), which marks the drive placed or leaves it for a later offer. The in-flight and
 * reported sets are touched only on the GUI thread, so they need no lock.
 */
#include "app/models/new_drive_placement.h"

#include "app/account/gateway_dispatch.h"
#include "app/models/default_disk.h"
#include "app/spine/daemon/store_wire.h"

namespace pelk::app::models {

namespace {

// The daemon's refusal of a drive that has not finished opening: it is asked again later.
constexpr std::string_view kStillSettingUp = "still being set up";

}  // namespace

NewDrivePlacement::ClientOn NewDrivePlacement::liveClients() {
  return [](const std::string& socket) { return std::make_shared<const DaemonClient>(socket, 30.0); };
}

NewDrivePlacement::NewDrivePlacement(desktop::Defaults& defaults, ClientOn clientOn)
    : defaults_(defaults), client_on_(std::move(clientOn)), log_(desktop::appLogger("storage")) {}

// An answer posted but not yet run when this returns is dropped with context_, so its drive stays
// unplaced.
NewDrivePlacement::~NewDrivePlacement() { work_.close(); }

void NewDrivePlacement::placeNewDriveOnDefaultDisk(const std::string& drive, const std::string& name,
                                                   const std::optional<std::string>& socket) {
  // Every poll offers every drive: what is known without reading the defaults file is asked first.
  if (!socket || in_flight_.contains(drive)) return;
  const std::optional<DefaultDisk> disk = loadDefaultDisk(defaults_);
  if (!disk || !needsDefaultDiskPlacement(drive, defaults_)) return;
  auto ticket = work_.enter();
  if (!ticket) return;
  // Recorded only after the ticket is held: an early return with the drive in the set would block
  // every later offer of it.
  in_flight_.insert(drive);
  account::runOnWorker([this, ticket, client = client_on_(*socket), drive, name,
                        payload = StoreWire::moveRequest(drive, disk->path, false)]() mutable {
    Result<Bytes, DaemonError> reply =
        client ? client->request(DaemonOp::storeMove, payload) : Err(DaemonError{DaemonError::notConnected});
    // Posted while the ticket is held: the destructor waits for it, so the context is still there.
    account::postTo(&context_, [this, drive = std::move(drive), name = std::move(name), reply = std::move(reply)] {
      answered(drive, name, reply);
    });
    ticket.reset();
  });
}

void NewDrivePlacement::answered(const std::string& drive, const std::string& name,
                                 const Result<Bytes, DaemonError>& reply) {
  // Erased before the reply is read, so every outcome, failures included, lets a later poll offer
  // the drive again.
  in_flight_.erase(drive);
  std::optional<StoreWire::Moved> moved;
  if (reply.ok()) moved = StoreWire::Moved::decode(*reply);
  if (!moved) {
    // Only the first failure gets past this insert: three failed polls send three requests but log
    // one line.
    if (!reported_.insert(drive).second) return;
    const std::string why = reply.ok() ? "a reply of " + std::to_string(reply.value().size()) +
                                             " bytes that does not parse"
                                       : reply.error().description();
    log_.error("%{public}s: placing it on the default disk got no answer (%{public}s); asked again on each poll", name,
               why);
    return;
  }
  if (moved->started) {
    // The match is on part of the reason, so "This drive is still being set up on this Mac."
    // returns here, unlogged and unplaced.
    log_.log("%{public}s is new to this device and moves to the default disk", name);
  } else if (moved->why.find(kStillSettingUp) != std::string::npos) {
    return;
  } else {
    log_.error("%{public}s stays on this device's own disk: the default disk refused it (%{public}s)", name,
               moved->why);
  }
  // Reached by a started move and by a final refusal alike, so a drive refused with "Back is
  // read-only." is not asked again.
  markPlacedDrive(drive, defaults_);
}

}  // namespace pelk::app::models
