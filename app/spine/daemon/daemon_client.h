// DaemonClient: the application's one way of talking to pelkos-daemon. Every request opens a fresh
// unix-socket connection, writes one frame, reads one reply frame and closes; the time limit
// applies to each send and each receive on its own. The client never retries: whether to try
// again is the caller's decision.
//
// A socket path longer than sun_path's 107 bytes is reached through a handle on its folder
// (/proc/self/fd/{handle}/{name}), so no request ever moves the process's working directory.
// Writes never raise SIGPIPE.
//
// Thread-safety: immutable after construction; any number of requests may run at once on one
// client from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "app/spine/daemon/daemon_error.h"
#include "app/spine/daemon/daemon_op.h"
#include "app/spine/daemon/wire_text.h"
#include "platform/result.h"

namespace pelk::app {

// The longest reply body the client reads; longer announced lengths are refused unread.
inline constexpr uint32_t kReplyCap = 0x10000000;

// The operation request and nothing else, so callers can be given a stand-in.
class DaemonRequesting {
 public:
  virtual ~DaemonRequesting() = default;
  virtual Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const = 0;

  // Whether every bit of mask is set in the daemon's capability word (asked anew on each call);
  // false on any failure and on a reply shorter than 8 bytes.
  bool supports(uint64_t mask) const;
};

class DaemonClient : public DaemonRequesting {
 public:
  // Nothing is opened until a request.
  DaemonClient(std::string socketPath, double seconds) : socketPath_(std::move(socketPath)), seconds_(seconds) {}

  const std::string& socketPath() const { return socketPath_; }
  double seconds() const { return seconds_; }

  // The reply body on status 0x80; the status's error otherwise.
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload = {}) const override;

 private:
  std::string socketPath_;
  double seconds_;
};

}  // namespace pelk::app
