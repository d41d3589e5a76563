// NewDrivePlacement: moves the store of a drive that appears on this device after a default disk
// was chosen onto that disk, by asking the drive's own daemon socket to move it (op 53). The drive
// list's poll calls it for every drive the daemon lists; drives already placed, or any drive while
// no default disk is saved, are passed over at once.
//
// A drive becomes placed when the daemon starts its move or refuses it for good; a refusal because
// the drive is still being set up, a failed request and an answer that does not read leave it
// unplaced, so the next poll asks again. At most one request per drive is out at a time, however
// often the poll calls. A request that gets no answer is said in the log once per drive for the
// life of this object (one per run of the program), not at every poll.
//
// Ownership and threads: the program makes one, with its defaults, and hands it to the drive list.
// Everything but the daemon request runs on the GUI thread, which must be the thread that made it:
// the request runs on a worker thread and its answer comes back to the GUI thread. The destructor
// waits for requests still out (each ends within its client's time limit).
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/account/work_in_flight.h"
#include "app/spine/daemon/daemon_client.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/defaults.h"

namespace pelk::app::models {

class NewDrivePlacement {
 public:
  // A client on a drive's own socket.
  using ClientOn = std::function<std::shared_ptr<const DaemonRequesting>(const std::string& socket)>;
  // Each drive's socket with a 30-second limit on each send and receive.
  static ClientOn liveClients();

  // `defaults` must outlive this object.
  explicit NewDrivePlacement(desktop::Defaults& defaults, ClientOn clientOn = liveClients());
  ~NewDrivePlacement();
  NewDrivePlacement(const NewDrivePlacement&) = delete;
  NewDrivePlacement& operator=(const NewDrivePlacement&) = delete;

  // Asks the daemon on `socket` (none: the group container is unknown, nothing is asked) to move
  // the drive onto the default disk when the drive still needs placing and no request for it is
  // out. Returns at once.
  void placeNewDriveOnDefaultDisk(const std::string& drive, const std::string& name,
                                  const std::optional<std::string>& socket);

  // Whether a request for the drive is out.
  bool inFlight(const std::string& drive) const { return in_flight_.contains(drive); }

 private:
  void answered(const std::string& drive, const std::string& name, const Result<Bytes, DaemonError>& reply);

  desktop::Defaults& defaults_;
  ClientOn client_on_;
  desktop::AppLogger log_;
  std::set<std::string> in_flight_;
  std::set<std::string> reported_;
  // Where the answers are posted: it lives on the thread that made this object.
  QObject context_;
  account::WorkInFlight work_;
};

}  // namespace pelk::app::models
