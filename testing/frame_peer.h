// FramePeer: a stand-in daemon on a unix socket that speaks the daemon's frames exactly as a test
// scripts them, for what a real daemon cannot be made to do: progress frames at chosen instants,
// oversized or lying headers, malformed replies, any status byte. Two ways to use it:
//  - by hand: accept() gives the next connection; the test reads its request and sends frames
//    when it chooses, so a reply can be held for as long as the test likes;
//  - scripted: answer_each() serves every connection on a thread of its own, one at a time: it
//    reads the request, answers the frames the script gives for it and closes; hold() keeps the
//    next answers back until release().
//
// Thread-safety: a Connection belongs to one thread. The scripted mode's records and hold may be
// used from any thread. Every wait is bounded (a minute), so a test that goes wrong fails instead
// of hanging.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace pelk::testing {

using Bytes = std::vector<uint8_t>;

struct PeerRequest {
  uint8_t op = 0;
  Bytes body;
};

struct PeerFrame {
  uint8_t status = 0x80;
  Bytes body;
  // The length the header announces, when it is to differ from the body's.
  std::optional<uint32_t> announced;
};

class FramePeer {
 public:
  class Connection {
   public:
    explicit Connection(platform::Fd fd) : fd_(std::move(fd)) {}
    // The next request frame; none when the link closed the connection or a minute passed.
    std::optional<PeerRequest> read_request();
    // Writes one frame (blocking until the link has taken it all).
    void send(const PeerFrame& frame);
    void send(uint8_t status, std::span<const uint8_t> body) { send(PeerFrame{status, Bytes(body.begin(), body.end())}); }
    // Writes bytes as they are, in writes of `step` bytes at most (frames run together or cut
    // anywhere).
    void send_bytes(std::span<const uint8_t> bytes, size_t step);
    void close() { fd_.reset(); }
    // Whether the link closed its end (reads end of file) within a minute.
    bool await_closed_by_link();

   private:
    platform::Fd fd_;
  };

  explicit FramePeer(std::string socket_path);
  ~FramePeer();
  FramePeer(const FramePeer&) = delete;
  FramePeer& operator=(const FramePeer&) = delete;

  const std::string& path() const { return path_; }

  // By hand: the next connection, or none within a minute.
  std::optional<Connection> accept();
  // Whether a connection is waiting to be accepted now.
  bool connection_pending() const;

  // Scripted: every connection from now on gets the script's frames for its request.
  using Script = std::function<std::vector<PeerFrame>(const PeerRequest&)>;
  void answer_each(Script script);
  // The requests the scripted mode has read so far, in order.
  std::vector<PeerRequest> requests() const;
  // Waits (bounded) until the scripted mode has answered n requests.
  bool await_answered(size_t n) const;
  // Requests read from now on are answered only once release() is called.
  void hold();
  void release();

 private:
  void serve();

  std::string path_;
  platform::Fd listener_;
  Script script_;
  std::thread server_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<PeerRequest> requests_;
  size_t answered_ = 0;
  bool held_ = false;
};

}  // namespace pelk::testing
