// Start-up after the log is in place: settings, bench controls, the cache budget and fetch
// workers, the opening settings, the drives under the start-up retry rule, and the sockets, one
// per drive with an id and the fleet socket, then waits on the listeners in binding order. Returns
// when every listener has ended (normally never), or with the error that ended start-up: "listener
// thread panicked" when a fault ended one.
//
// Everything it reads from the process comes in through Launch, so tests drive it with their own
// home, settings, clock and listener; it never changes the process environment.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "daemon/remote/env/settings.h"
#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/connection_handler.h"
#include "daemon/service/serve/startup/start_error.h"
#include "daemon/service/serve/startup/startup_retry.h"
#include "platform/paths.h"
#include "platform/result.h"

namespace pelk::service {

// A bound socket: it serves as long as `held` is held. `wait` blocks until its accepting thread
// has ended and answers whether a fault ended it; none when there is nothing to wait for.
struct BoundSocket {
  std::shared_ptr<void> held;
  std::function<bool()> wait;
};

// Binds one socket to a slot position and starts accepting on it, handing each request to the
// handler.
using Listen = std::function<Result<BoundSocket, StartError>(
    const std::string& path, const std::shared_ptr<wire::ConnectionHandler>& handler, size_t position)>;

struct Launch {
  std::vector<std::string> args;  // the program name first
  env::Settings settings;         // the launch environment; `config` is added to it
  platform::Places places;
  std::string cwd;         // the base of relative drive roots; "/" when unreadable
  std::string executable;  // this program's path: the bundle's gateway file is found from it
  StartClock clock;
  DriveOpener open;  // none: every drive stays pending with its first reason
  Listen listen;
  // Made once `config` is read, when `open` is none.
  // Makes the opener from the settings and the gateway (none: drives use their static settings).
  std::function<DriveOpener(const env::Settings&, const std::optional<std::string>& gateway)> make_opener;
  // Starts each drive it opens' workers (none: a drive opens and stays idle).
  WorkerStarter start;
  // Called with the fleet once the sockets are bound, while it is held, when some drive is still
  // pending: the program starts the mount retries there.
  std::function<void(Fleet&)> retry_pending;
  // Called with the fleet once its drives are open and before any socket is bound: the program
  // starts the whole-daemon threads there, each holding the fleet for the life of the process.
  std::function<Result<void, StartError>(Fleet&)> start_daemon_threads;
  // Where a sign-in from the environment (PELK_GATEWAY_TOKEN, PELK_GATEWAY_ORG) is handed over.
  Handover* handover = &session();
};

// What start-up settled before the sockets, for the listeners and for tests to look at.
struct Started {
  std::unique_ptr<Fleet> fleet;
  uint64_t budget_mb = 0;
  uint64_t workers = 0;
  bool bench = false;
  std::string fleet_socket;
};

// Everything up to the sockets.
Result<Started, StartError> prepare(Launch& launch);
// prepare, then the sockets, then serving.
Result<void, StartError> run(Launch& launch);

// The drive id in a drive root's `id` file: 26 characters of lower-case Crockford base-32 once
// trimmed; none when the file is missing or holds anything else.
std::optional<std::string> read_drive_id(const std::string& root);

// The socket name two of the drives want, as the sentence that fails a start-up attempt; none when
// each wants its own.
std::optional<std::string> socket_clash(const std::vector<SlotPlan>& plans);

}  // namespace pelk::service
