// A client of the daemon's sockets for tests, one connection per request as the real clients
// make them: connect, send one frame, read the progress frames and the reply, close.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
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

// Waits until the daemon started as `pid` answers operation 15 on its fleet socket. One that exits
// first is reaped (pid becomes -1), one that does not answer within `within` is killed and reaped;
// either error says so with what `log` answers (the daemon's log and standard error).
Result<void, std::string> wait_until_serving(pid_t& pid, const std::string& fleet_socket,
                                             std::chrono::steady_clock::duration within,
                                             const std::function<std::string()>& log);

}  // namespace pelk::testing
