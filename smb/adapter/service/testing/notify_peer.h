// NotifyPeer: an independent SMB client (impacket, run by notify_peer.py beside this file) that
// logs on as "bench", opens one folder of a share and keeps a CHANGE_NOTIFY pending on it, as a
// file manager does for a folder it shows. It says "pending" once the server has answered the
// request STATUS_PENDING and "completed 0x%08x" with the final status; arm() sends the next one
// on the same open.
//
// Thread-safety: one thread drives a peer. Every wait is bounded, so a test that goes wrong fails
// instead of hanging.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace pelk::smb::adapter::testing {

inline constexpr uint32_t kStatusNotifyEnumDir = 0x0000010C;

class NotifyPeer {
 public:
  NotifyPeer(uint16_t port, const std::string& share, const std::string& folder);
  ~NotifyPeer();
  NotifyPeer(const NotifyPeer&) = delete;
  NotifyPeer& operator=(const NotifyPeer&) = delete;

  // The peer's next line, waiting at most `bound`; none when it said nothing in time or ended.
  std::optional<std::string> next_line(std::chrono::milliseconds bound = std::chrono::minutes(1));
  // Whether the next line is "pending" (a minute at most).
  bool await_pending();
  // The final status of the request, from its "completed" line; none when another line came.
  std::optional<uint32_t> await_completed(std::chrono::milliseconds bound = std::chrono::minutes(1));
  // Whether the peer has a line waiting now (without waiting for one).
  bool said_something();
  // Sends the next CHANGE_NOTIFY.
  void arm();
  // Every line read so far, for failure messages.
  const std::string& transcript() const { return transcript_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1;    // the peer's standard input
  int from_ = -1;  // the peer's standard output
  std::string buffered_;
  std::string transcript_;
};

}  // namespace pelk::smb::adapter::testing
