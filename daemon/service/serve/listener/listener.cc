#include "daemon/service/serve/listener/listener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "daemon/service/serve/listener/socket_address.h"
#include "platform/log.h"
#include "platform/threads.h"

namespace pelk::listener {

void SocketShare::log(const std::string& line) const {
  if (setup.log) setup.log(line); else log_line(line);
}

int64_t SocketShare::now_nanos() const { return setup.clock ? setup.clock() : platform::monotonic_nanos(); }

namespace {

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "/";
  return slash == 0 ? "/" : path.substr(0, slash);
}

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
  share->setup = std::move(setup);
  share->position = position;

  ::unlink(path.c_str());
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
    const int code = errno;
    ::close(fd);
    return Err(bind_failed(path, code, std::strerror(code)));
  }
  if (::chmod(path.c_str(), 0600) != 0) {
    const int code = errno;
    ::close(fd);
    return Err(ListenError{path + ": " + std::strerror(code), false});
  }
  share->enforcing = share->setup.peers->enforcing();
  const auto name = share->setup.handler->slot_name(position);
  share->log("pelkos-daemon: " + name.value_or("the fleet (no drives yet)") + " on " + path +
             " (mode 0600, peer code-signature enforcement " +
             (share->enforcing ? std::string("ON")
                               : std::string("OFF: this daemon is not signed by the PELK team, so it cannot hold a "
                                             "peer to a requirement it does not meet itself")) +
             ")");
  return std::make_unique<Listener>(fd, path, std::move(share));
}

Listener::Listener(int fd, std::string path, std::shared_ptr<SocketShare> share)
    : fd_(fd), path_(std::move(path)), share_(std::move(share)) {
  auto started = platform::start_thread([this] { fault_ = platform::run_caught([this] { accept_loop(); }); });
  if (!started) {
    share_->log("pelkos-daemon: failed to spawn thread: " + started.error());
    std::abort();
  }
  accepting_ = std::move(*started);
}

Listener::~Listener() {
  stopping_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  if (accepting_.joinable()) accepting_.join();
  ::close(fd_);
}

bool Listener::wait() {
  if (accepting_.joinable()) accepting_.join();
  return !fault_.empty();
}

void Listener::accept_loop() {
  while (!stopping_) {
    int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;  // a failed accept is dropped; the next one is tried at once
    if (stopping_) {
      ::close(conn);
      break;
    }
    auto share = share_;
    auto started = platform::start_thread([conn, share] { run_connection(conn, share); });
    if (!started) {
      share_->log("pelkos-daemon: failed to spawn thread: " + started.error());
      std::abort();
    }
    started->detach();
  }
}

}  // namespace pelk::listener
