// A client of the daemon's sockets for tests, one connection per request as the real clients
// make them: connect, send one frame, read the progress frames and the reply, close.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "daemon/service/serve/wire/frame.h"
#include "platform/result.h"

namespace pelk::testing {

struct DaemonReply {
  std::vector<wire::Frame> progress;  // frames of kind 0x81 before the reply
  wire::Frame reply;
  std::string text() const { return std::string(reply.body.begin(), reply.body.end()); }
};

// Sends op with body to the socket at path and answers the reply; the sentence says why there
// was none (a connection closed without a reply included).
Result<DaemonReply, std::string> daemon_request(const std::string& path, uint8_t op,
                                                std::span<const uint8_t> body = {});

// Reads frames from an open connection until one that is not a progress frame.
Result<DaemonReply, std::string> read_reply(int fd);

}  // namespace pelk::testing
