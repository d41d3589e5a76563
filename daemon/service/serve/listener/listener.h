// The listener: binds one daemon socket, accepts its connections, and serves each on a thread of
// its own, one request at a time: read a frame, refuse what is reserved to the application,
// hand the rest to the connection handler, write the reply, and log slow and failed operations.
// The threads wait for connections in a pool of the socket's, so a client that opens a connection
// per request costs the daemon no thread creation.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "daemon/service/serve/peer/peer_check.h"
#include "daemon/service/serve/peer/tally.h"
#include "daemon/service/serve/wire/connection_handler.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/result.h"
#include "platform/waiting_threads.h"

namespace pelk::listener {

// Receives whole log lines, "pelkos-daemon: " included.
using DaemonLog = std::function<void(const std::string&)>;

// How many connections of one socket are served at once; a connection accepted beyond them is
// closed at once, so a crowd of stalled peers cannot take every thread and descriptor.
inline constexpr size_t kConnectionCap = 256;
// How long accepting pauses when the process has no descriptor left for a new connection.
inline constexpr int64_t kOutOfDescriptorsPauseNanos = 100'000'000;

struct ListenerSetup {
  std::shared_ptr<wire::ConnectionHandler> handler;
  std::shared_ptr<peer::PeerCheck> peers;
  DaemonLog log;                          // standard error when empty
  platform::NanosClock clock;             // monotonic; the real one when empty
  std::function<int64_t()> wall_millis;   // the real wall clock when empty
  size_t connection_cap = kConnectionCap;
  // Waits out a pause of accepting (nanoseconds); when empty, a wait on the monotonic clock that
  // dropping the listener cuts short.
  std::function<void(int64_t)> pause;
};

// A failure to bind; a permanent one (the socket's folder does not exist) no retry can mend.
struct ListenError {
  std::string text;
  bool permanent = false;
};

// What one socket's connections share: the setup, the slot position, the enforcement flag read at
// binding, the admission tally under its lock, and the threads that serve them.
struct SocketShare {
  ListenerSetup setup;
  size_t position = 0;
  bool enforcing = false;
  std::mutex tally_lock;
  peer::Tally tally;
  std::atomic<size_t> serving{0};  // connections accepted and not yet ended
  // Started on demand: one thread a connection at most, and one beside each for the admission
  // line of a peer that is served before its check has run (twice the connection cap in all).
  std::unique_ptr<platform::WaitingThreads> threads;

  void log(const std::string& line) const;
  int64_t now_nanos() const;
};

// Accepting runs on a thread of its own, which waits for a connection in a poll and accepts it
// through the process's one spare descriptor (shared by every listener), so that a descriptor
// freed anywhere in the process goes back to the spare before it goes to a connection. When the
// process runs out of descriptors, the spare takes each pending connection off the backlog and
// closes it at once (its peer sees the close rather than waiting), then accepting pauses 100 ms;
// when no thread of the pool waits and none more can start, that connection is closed. Each of
// these, and the connection cap, is logged once per episode: the first time it happens after a
// connection was last served.
class Listener {
 public:
  Listener(int fd, std::string path, std::shared_ptr<SocketShare> share);
  // Stops accepting and closes the socket; connections already accepted go on to their end.
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Blocks until the accepting thread has ended, which only a fault or dropping the listener
  // does; true when a fault ended it. Called from one thread, the one that drops the listener.
  bool wait();

  const std::string& path() const { return path_; }
  bool enforcing() const { return share_->enforcing; }

 private:
  void accept_loop();
  // The process is out of descriptors: sheds the pending connections through the spare, says so
  // once an episode, and pauses.
  void out_of_descriptors(int code);
  void pause();
  void serve_accepted(int conn);

  int fd_;
  std::string path_;
  std::shared_ptr<SocketShare> share_;
  std::atomic<bool> stopping_{false};
  std::mutex pause_lock_;
  std::condition_variable pause_cv_;
  // Owned by the accepting thread once it runs.
  bool short_of_descriptors_ = false;
  bool at_cap_ = false;
  bool threads_refused_ = false;
  std::string fault_;  // what ended the accepting thread; read only once it is joined
  std::thread accepting_;
};

// Binds the socket at path for the slot at position (0 for the fleet socket), mode 0600, replacing
// a stale socket file, and starts accepting. Writes to vanished clients answer an error from now
// on instead of ending the process.
Result<std::unique_ptr<Listener>, ListenError> listen(const std::string& path, size_t position, ListenerSetup setup);

// Serves one accepted connection to its end and closes it (the connection thread's body).
void run_connection(int fd, const std::shared_ptr<SocketShare>& share);

// The connection numbers handed out so far come from one counter starting at 1.
uint64_t next_connection_number();

}  // namespace pelk::listener
