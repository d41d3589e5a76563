// FaultProxy: a unix-socket proxy between the adapter and a real daemon that forwards every frame
// as it is, except for the operations a test picked: their reply is delayed, or dropped after the
// daemon answered (the connection then closes), or the connection closes as soon as the request
// has been handed on. It can also refuse connections outright. A test sees a real daemon's effect
// and the failure the adapter meets at the same time.
//
// Thread-safety: any threads. One thread accepts, one thread serves each connection; the
// destructor ends them all.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/result.h"

namespace pelk::smb::adapter::testing {

class FaultProxy {
 public:
  enum class Fault : uint8_t {
    // The reply goes out once the delay has passed.
    DelayReply,
    // The daemon answers; its reply is thrown away and the connection closed.
    DropReply,
    // The request reaches the daemon; the connection to the adapter closes before any reply.
    CloseAfterRequest,
  };

  // Listens at `path` and forwards each connection to the socket at `upstream`.
  static Result<std::unique_ptr<FaultProxy>, std::string> start(std::string path, std::string upstream);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  // Applies `fault` to every later request of `op` (the delay only counts for DelayReply).
  void set(uint8_t op, Fault fault, std::chrono::milliseconds delay = {});
  // Forwards `op` untouched again.
  void clear(uint8_t op);
  // While on, connecting fails with "connection refused"; connections already made go on.
  Result<void, std::string> refuse_connections(bool refuse);

  // Requests of `op` handed to the daemon, and the replies the daemon gave to them.
  uint64_t requests(uint8_t op) const;
  uint64_t answered(uint8_t op) const;
  // Connections the proxy accepted.
  uint64_t connections() const;
  const std::string& path() const { return path_; }

 private:
  struct Rule {
    Fault fault = Fault::DelayReply;
    std::chrono::milliseconds delay{};
  };
  FaultProxy(std::string path, std::string upstream);
  Result<void, std::string> listen();
  void accept_loop();
  void serve(int client);
  // Sleeps for `by` unless the proxy is ending; false when it is.
  bool pause(std::chrono::milliseconds by);

  const std::string path_;
  const std::string upstream_;
  int wake_[2] = {-1, -1};
  std::thread acceptor_;

  mutable std::mutex mu_;
  // Rung when the proxy ends and when a retired listener is closed.
  std::condition_variable ending_cv_;
  bool ending_ = false;
  int listener_ = -1;
  // A listener refuse_connections took away, until the acceptor has closed it.
  int retired_ = -1;
  std::map<uint8_t, Rule> rules_;
  std::map<uint8_t, uint64_t> requests_;
  std::map<uint8_t, uint64_t> answered_;
  uint64_t connections_ = 0;
  std::vector<int> open_fds_;
  std::vector<std::thread> servers_;
};

}  // namespace pelk::smb::adapter::testing
