// The dispatcher: what a connection thread hands every request to once the peer may ask it.
// Operations of the whole daemon run at once, on any socket, whatever state its drive is in. Every
// other operation is for the drive of the socket it came on: a slot that is not there, a pending
// drive and a drive whose index is still being built answer with their sentence; a serving drive
// notes the request's time and runs the operation's handler, or answers "unknown opcode".
//
// Operations whose handlers are not built in this daemon yet keep their place in the table and
// answer that they are not served yet.
//
// Thread-safety: the handler table is fixed at construction; handle() runs on many connection
// threads at once and takes no fleet-wide lock (each slot and drive guards its own state).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::service {

using FleetHandler = std::function<wire::OpResult(Fleet&, const wire::Request&)>;
using DriveHandler = std::function<wire::OpResult(Daemon&, const wire::Request&)>;

// The handlers of the operation table, by number.
class Handlers {
 public:
  // The handlers built so far: operation 15's capability word.
  static Handlers built_in();

  // Replaces an operation's handler; the number must be in the table with that scope.
  void set_fleet(uint8_t op, FleetHandler handler);
  void set_drive(uint8_t op, DriveHandler handler);

  const FleetHandler& fleet(uint8_t op) const { return fleet_[op]; }
  const DriveHandler& drive(uint8_t op) const { return drive_[op]; }

 private:
  std::array<FleetHandler, 256> fleet_;
  std::array<DriveHandler, 256> drive_;
};

// "operation 24 is not served by this daemon yet": an operation in the table without a handler.
std::string not_served_yet(uint8_t op);

class Dispatcher : public wire::ConnectionHandler {
 public:
  explicit Dispatcher(Fleet& fleet, Handlers handlers = Handlers::built_in());

  wire::OpResult handle(const wire::Request& request) override;
  std::optional<std::string> slot_name(size_t position) const override;
  void connection_ended(size_t position, uint64_t connection, const std::vector<uint64_t>& handles) override;

 private:
  wire::OpResult for_drive(const wire::Request& request);

  Fleet& fleet_;
  Handlers handlers_;
};

}  // namespace pelk::service
