// Whether the session a supervisor serves is still there. The supervisor belongs to the person's
// session, and its socket lies in the session's runtime folder: when the person logs out, logind
// removes that folder (and the session bus's socket in it) while processes may be left running,
// and a later session makes the folder anew at the same path, where a new supervisor binds a new
// socket. So the session has ended once the socket this supervisor bound is no longer at its path:
// gone, or another file (another inode) stands there.
// Thread-safety: a SessionWatch is used by the one thread that runs the supervisor's loop.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace pelk::supervisor {

// The device and inode, and the last change time: a new runtime folder is a new file system whose
// numbers may repeat an old one's, the time never does.
struct SocketIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t changed_nanos = 0;
  bool operator==(const SocketIdentity&) const = default;
};

// The identity of the file at `path` (links not followed); none when nothing is there.
std::optional<SocketIdentity> identityOf(const std::string& path);

class SessionWatch {
 public:
  // How often the socket is looked at, on the watch's clock.
  static constexpr int64_t kPeriodNanos = 1'000'000'000;

  // `identity` is the socket's as this supervisor bound it.
  SessionWatch(std::string socket, SocketIdentity identity, platform::NanosClock clock)
      : socket_(std::move(socket)), identity_(identity), clock_(std::move(clock)), due_(clock_() + kPeriodNanos) {}

  // When the next look is due, on the clock.
  int64_t nextDue() const { return due_; }
  // Looks when a look is due: true once the socket is found gone or replaced (and from then on).
  bool ended();
  // Whether the socket at the path is still the one bound: only then may this supervisor remove it.
  bool stillOurs() const { return identityOf(socket_) == identity_; }

 private:
  std::string socket_;
  SocketIdentity identity_;
  platform::NanosClock clock_;
  int64_t due_;
  bool ended_ = false;
};

}  // namespace pelk::supervisor
