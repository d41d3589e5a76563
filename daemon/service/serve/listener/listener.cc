/*
 * Binds a Unix socket and runs the thread that accepts on it, handing each connection to a pool
 * thread that runs run_connection. listen() prepares the shared state and the descriptor, then
 * gives both to a Listener, whose constructor starts the accept loop. Connections hold the shared
 * state themselves, so they can outlast the Listener. The flags that keep each trouble to one log
 * line belong to the accepting thread alone and need no lock. Stopping goes in a fixed order: set
 * the flag, wake the thread, join it, then close the socket.
 */
#include "daemon/service/serve/listener/listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "daemon/service/serve/listener/socket_address.h"
#include "platform/log.h"
#include "platform/spare_descriptor.h"
#include "platform/threads.h"

namespace pelk::listener {

void SocketShare::log(const std::string& line) const {
  if (setup.log) setup.log(line); else log_line(line);
}

int64_t SocketShare::now_nanos() const { return setup.clock ? setup.clock() : platform::monotonic_nanos(); }

namespace {

// "/run/a.sock" gives "/run"; "/a.sock" and "a.sock" both give "/".
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "/";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The failure is permanent only when the code is ENOENT and the folder is not there as a
// directory. ENOENT with the folder in place stays worth a retry. The caller passes the code in,
// because stat may overwrite errno.
ListenError bind_failed(const std::string& path, int code, const std::string& text) {
  struct stat st {};
  const std::string folder = folder_of(path);
  if (code == ENOENT && !(::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    return ListenError{"cannot bind " + path + ": its directory " + folder +
                           " does not exist. The app group container is created the first time the app "
                           "runs, so open the app once.",
                       true};
  }
  return ListenError{"cannot bind " + path + ": " + text, false};
}

}  // namespace

Result<std::unique_ptr<Listener>, ListenError> listen(const std::string& path, size_t position, ListenerSetup setup) {
  platform::ignore_sigpipe();
  auto share = std::make_shared<SocketShare>();
  // From here on the setup is read through share, as the parameter has been moved from. The
  // default cap of 256 gives a pool of 512 threads at most.
  share->setup = std::move(setup);
  share->position = position;
  share->threads = std::make_unique<platform::WaitingThreads>(2 * share->setup.connection_cap);

  ::unlink(path.c_str());
  // The old socket file is gone by now; bind would fail with EADDRINUSE on a path that still
  // exists.
  auto address = UnixAddress::of(path);
  if (!address) return Err(bind_failed(path, address.error().code, address.error().text));
  if (address->through_folder()) {
    share->log("pelkos-daemon: " + path + " is " + std::to_string(path.size()) + " bytes and sun_path holds " +
               std::to_string(kSunPathBytes) + "; binding it as " + address->text() + " from its own directory instead");
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Err(bind_failed(path, errno, std::strerror(errno)));
  const sockaddr_un addr = address->sockaddr();
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), address->length()) != 0 || ::listen(fd, 128) != 0) {
    // Saved before close, which may change errno.
    const int code = errno;
    ::close(fd);
    return Err(bind_failed(path, code, std::strerror(code)));
  }
  // Accepts go through the process's spare descriptor after a poll, never waiting inside accept:
  // a waiting accept holds the lowest free descriptor, which could be the one the spare needs.
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 || ::chmod(path.c_str(), 0600) != 0) {
    const int code = errno;
    ::close(fd);
    return Err(ListenError{path + ": " + std::strerror(code), false});
  }
  // Read once, so every connection of this socket is held to the same rule for as long as it is
  // bound.
  share->enforcing = share->setup.peers->enforcing();
  const auto name = share->setup.handler->slot_name(position);
  share->log("pelkos-daemon: " + name.value_or("the fleet (no drives yet)") + " on " + path +
             " (mode 0600, peer code-signature enforcement " +
             (share->enforcing ? std::string("ON")
                               : std::string("OFF: this daemon is not signed by the PELK team, so it cannot hold a "
                                             "peer to a requirement it does not meet itself")) +
             ")");
  // The Listener owns the descriptor from here and closes it in its destructor.
  return std::make_unique<Listener>(fd, path, std::move(share));
}

Listener::Listener(int fd, std::string path, std::shared_ptr<SocketShare> share)
    : fd_(fd), path_(std::move(path)), share_(std::move(share)) {
  // Taken now, while descriptors are free, not at the first moment they run out.
  platform::SpareDescriptor::process().refill();
  // The thread starts in the body, when every member it reads is initialized. run_caught answers
  // the text of what ended the loop, empty after an ordinary stop, and that becomes fault_.
  auto started = platform::start_thread([this] { fault_ = platform::run_caught([this] { accept_loop(); }); });
  if (!started) {
    share_->log("pelkos-daemon: failed to spawn thread: " + started.error());
    std::abort();
  }
  accepting_ = std::move(*started);
}

Listener::~Listener() {
  {
    // Set under the lock, so it cannot fall between the pause's check of the flag and its sleep,
    // where the notification would be lost and the pause would run its full length.
    std::lock_guard hold(pause_lock_);
    stopping_ = true;
  }
  pause_cv_.notify_all();
  ::shutdown(fd_, SHUT_RDWR);
  // The join comes before the close, so the loop never polls or accepts on a number that another
  // open may have been given.
  if (accepting_.joinable()) accepting_.join();
  ::close(fd_);
}

// A second call finds nothing to join and gives the same answer. The join also makes fault_
// readable here without a lock.
bool Listener::wait() {
  if (accepting_.joinable()) accepting_.join();
  return !fault_.empty();
}

void Listener::accept_loop() {
  while (!stopping_) {
    // Dropping the listener shuts the socket down, which ends this wait.
    pollfd waiting{fd_, POLLIN, 0};
    // After EINTR the loop goes on to the accept, which fails at once on the non-blocking socket
    // if nothing is pending, and comes back here.
    if (::poll(&waiting, 1, -1) < 0 && errno != EINTR) pause();  // no kernel memory for the wait
    if (stopping_) break;
    int conn = platform::SpareDescriptor::process().accept(fd_);
    if (conn < 0) {
      const int code = errno;
      if (stopping_) break;
      // Any other failed accept is dropped and the next one tried at once.
      if (platform::short_of_descriptors(code)) out_of_descriptors(code);
      continue;
    }
    // A connection accepted while the listener is being dropped is closed unserved.
    if (stopping_) {
      ::close(conn);
      break;
    }
    short_of_descriptors_ = false;
    serve_accepted(conn);
  }
}

// Takes ownership of conn: it is closed here or handed to run_connection, which closes it.
void Listener::serve_accepted(int conn) {
  const size_t cap = share_->setup.connection_cap;
  // Only the accepting thread raises this count, so between this check and the increment it can
  // only fall and the cap holds. With a cap of 256, the 257th connection is closed.
  if (share_->serving.load() >= cap) {
    if (!at_cap_) {
      share_->log("pelkos-daemon: " + path_ + " is serving " + std::to_string(cap) +
                  " connections, its most at once; newer connections are closed at accept until one of them ends");
    }
    at_cap_ = true;
    ::close(conn);
    return;
  }
  at_cap_ = false;
  // Counted before the thread starts; a short connection could otherwise subtract first and wrap
  // the unsigned count.
  share_->serving.fetch_add(1);
  // The thread keeps its own reference, since the destructor does not wait for connections and the
  // Listener may be gone before this one ends.
  auto share = share_;
  auto started = share_->threads->run([conn, share] {
    run_connection(conn, share);
    share->serving.fetch_sub(1);
  });
  if (!started) {
    // The task did not run, so its count is taken back and the connection closed here.
    share_->serving.fetch_sub(1);
    if (!threads_refused_) {
      share_->log("pelkos-daemon: " + path_ + ": a connection was closed unserved because its thread did not start (" +
                  started.error() + "); so is every next one until a thread starts again");
    }
    threads_refused_ = true;
    ::close(conn);
    return;
  }
  threads_refused_ = false;
}

void Listener::out_of_descriptors(int code) {
  // The flag is cleared by the next successful accept, so a long shortage logs one line and a
  // later one logs again.
  if (!short_of_descriptors_) {
    share_->log("pelkos-daemon: " + path_ + ": no descriptor is left for a new connection (" + std::strerror(code) +
                "); the newest is closed at once and accepting pauses " +
                std::to_string(kOutOfDescriptorsPauseNanos / 1'000'000) +
                " ms at a time until connections end and free some");
  }
  short_of_descriptors_ = true;
  // Every connection pending is taken off the backlog through the process's spare and closed, so
  // a peer behind the backlog is told at once rather than served or closed one a pause.
  const int conn = platform::SpareDescriptor::process().shed_pending(fd_);
  // A descriptor came back instead of being shed, so the shortage is over: serve it and skip the
  // pause.
  if (conn >= 0) {
    // Descriptors were freed meanwhile: the connection is served after all.
    if (stopping_) {
      ::close(conn);
      return;
    }
    short_of_descriptors_ = false;
    serve_accepted(conn);
    return;
  }
  pause();
}

// Also used when poll itself fails, so that the loop does not spin.
void Listener::pause() {
  if (share_->setup.pause) {
    share_->setup.pause(kOutOfDescriptorsPauseNanos);
    return;
  }
  std::unique_lock hold(pause_lock_);
  // The predicate sends a spurious wakeup back to waiting and ends the pause early once stopping_
  // is set.
  pause_cv_.wait_for(hold, std::chrono::nanoseconds(kOutOfDescriptorsPauseNanos), [this] { return stopping_.load(); });
}

}  // namespace pelk::listener
