// The seam between a served connection and the daemon's operations: the connection thread reads
// a frame, refuses what is reserved to the application, and hands every other request here; it
// writes whatever comes back as the reply frame (with the failure stamp and log line on failure).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daemon/service/serve/wire/reply.h"

namespace pelk::wire {

// Writes one progress frame (kind 0x81, body the u64 then the u8) before the final reply; false
// when it could not be written, and the operation should then fail with gone().
using ProgressWriter = std::function<bool(uint64_t, uint8_t)>;

// What the connection knows of the process at the other end when the request arrives.
struct PeerFacts {
  int32_t pid = -1;          // -1 when it could not be read
  bool enforcing = false;    // whether this daemon holds its peers to the suite's identity
};

struct Request {
  uint8_t op = 0;
  std::span<const uint8_t> body;
  // The slot position of the socket the request came on: a drive socket's slot, 0 for the fleet
  // socket. A position at or beyond the number of slots means "no drive".
  size_t position = 0;
  uint64_t connection = 0;  // this connection's number, unique in the process
  PeerFacts peer;
  const ProgressWriter* progress = nullptr;  // never null while the handler runs
};

class ConnectionHandler {
 public:
  virtual ~ConnectionHandler() = default;

  // Answers one request: the reply body on success, else a sentence or a refusal. Called from
  // many connection threads at once.
  virtual OpResult handle(const Request& request) = 0;

  // The name of the slot at a position for log lines; none when the position is beyond the slots.
  virtual std::optional<std::string> slot_name(size_t position) const = 0;

  // The connection has ended: the open-file handles it reported (operation 21) are to be ended on
  // the drive of its socket, if that drive is serving.
  virtual void connection_ended(size_t position, uint64_t connection, const std::vector<uint64_t>& handles) = 0;
};

}  // namespace pelk::wire
