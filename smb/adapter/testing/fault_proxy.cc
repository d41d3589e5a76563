/*
 * Relays frames between clients and a daemon over unix sockets and applies one fault per operation
 * on the way. accept_loop gives each client its own thread in serve, which opens one upstream
 * connection and handles one request at a time. mu_ guards the state those threads share with the
 * test's calls, while a byte in the wake_ pipe gets the acceptor out of its poll. To end, the
 * destructor shuts sockets down to unblock the threads, and each thread closes its own.
 */
#include "smb/adapter/testing/fault_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "daemon/service/serve/listener/socket_address.h"
#include "daemon/service/serve/wire/frame.h"

namespace pelk::smb::adapter::testing {
namespace {

// Every connection the proxy holds ends when the proxy does.
constexpr int kBacklog = 64;

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

FaultProxy::FaultProxy(std::string path, std::string upstream) : path_(std::move(path)), upstream_(std::move(upstream)) {}

Result<std::unique_ptr<FaultProxy>, std::string> FaultProxy::start(std::string path, std::string upstream) {
  std::unique_ptr<FaultProxy> proxy(new FaultProxy(std::move(path), std::move(upstream)));
  if (::pipe2(proxy->wake_, O_CLOEXEC) != 0) return Err(errno_text("pipe"));
  // On failure the destructor runs on a half-built proxy, which is why it tests the descriptors
  // and the thread before using them.
  if (auto listening = proxy->listen(); !listening.ok()) return Err(listening.error());
  proxy->acceptor_ = std::thread([p = proxy.get()] { p->accept_loop(); });
  return proxy;
}

FaultProxy::~FaultProxy() {
  std::vector<std::thread> servers;
  {
    std::lock_guard hold(mu_);
    ending_ = true;
    // Shut down rather than closed: a serve thread blocked in a read returns, and the descriptor
    // number stays taken until that thread closes it.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  ending_cv_.notify_all();
  if (wake_[1] >= 0) (void)::write(wake_[1], "x", 1);
  // The acceptor must be gone before servers_ is taken, or it could add a thread that nobody
  // joins.
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard hold(mu_);
    servers.swap(servers_);
  }
  // Joined without holding mu_, because each thread needs it in forget on its way out.
  for (std::thread& t : servers) t.join();
  if (listener_ >= 0) ::close(listener_);
  if (retired_ >= 0) ::close(retired_);
  ::unlink(path_.c_str());
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

Result<void, std::string> FaultProxy::listen() {
  auto address = listener::UnixAddress::of(path_);
  if (!address.ok()) return Err(address.error().text);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Err(errno_text("socket"));
  ::unlink(path_.c_str());
  const sockaddr_un sa = address->sockaddr();
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), address->length()) != 0 || ::listen(fd, kBacklog) != 0) {
    std::string why = errno_text("bind " + path_);
    ::close(fd);
    return Err(why);
  }
  // Taken here, so a caller must not hold mu_ already.
  std::lock_guard hold(mu_);
  listener_ = fd;
  return {};
}

Result<void, std::string> FaultProxy::refuse_connections(bool refuse) {
  if (!refuse) {
    {
      std::lock_guard hold(mu_);
      if (listener_ >= 0) return {};
    }
    auto listening = listen();
    // The acceptor may be polling the pipe alone and would not notice the new listener without
    // this byte.
    if (listening.ok()) (void)::write(wake_[1], "x", 1);
    return listening;
  }
  // The socket file stays: a connect then meets no listener and is refused, as with a daemon that
  // died without removing its socket. The acceptor closes the listener it polls, and this waits for
  // that, so a connect made after this returns is refused.
  std::unique_lock hold(mu_);
  if (listener_ < 0) return {};
  retired_ = listener_;
  listener_ = -1;
  (void)::write(wake_[1], "x", 1);
  ending_cv_.wait(hold, [&] { return retired_ < 0 || ending_; });
  return {};
}

void FaultProxy::accept_loop() {
  for (;;) {
    int listening = -1;
    {
      std::lock_guard hold(mu_);
      if (ending_) return;
      if (retired_ >= 0) {
        ::close(retired_);
        retired_ = -1;
        ending_cv_.notify_all();
      }
      listening = listener_;
    }
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {listening, POLLIN, 0}};
    const int ready = ::poll(fds, listening >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) {
      char drain[16];
      (void)::read(wake_[0], drain, sizeof drain);
      // The byte carries no meaning of its own; the top of the loop reads ending_, retired_ and
      // listener_ afresh.
      continue;
    }
    if (listening < 0 || !(fds[1].revents & POLLIN)) continue;
    std::lock_guard hold(mu_);
    // The listener may have been closed (refusing) between the poll and here.
    if (ending_ || listener_ != listening) continue;
    const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++connections_;
    open_fds_.push_back(client);
    servers_.emplace_back([this, client] { serve(client); });
  }
}

bool FaultProxy::pause(std::chrono::milliseconds by) {
  std::unique_lock hold(mu_);
  // wait_for returns the predicate's value, so a notification about a retired listener does not
  // cut the pause short.
  return !ending_cv_.wait_for(hold, by, [&] { return ending_; });
}

void FaultProxy::serve(int client) {
  auto forget = [&](int fd) {
    std::lock_guard hold(mu_);
    // Unlisted and closed under one lock; otherwise the destructor could shut down a number that
    // already belongs to another descriptor.
    std::erase(open_fds_, fd);
    ::close(fd);
  };
  auto daemon = listener::connect_unix(upstream_);
  if (!daemon.ok()) {
    forget(client);
    return;
  }
  const int upstream = *daemon;
  {
    std::lock_guard hold(mu_);
    // The destructor may have walked open_fds_ before this descriptor was listed; without this,
    // the thread could block on it and never be joined.
    if (ending_) ::shutdown(upstream, SHUT_RDWR);
    open_fds_.push_back(upstream);
  }
  for (;;) {
    auto request = wire::read_frame(client);
    if (!request.ok()) break;
    const uint8_t op = request->kind;
    std::optional<Rule> rule;
    {
      std::lock_guard hold(mu_);
      // Copied before the request goes out, so a set or clear made after this touches only later
      // requests.
      if (auto it = rules_.find(op); it != rules_.end()) rule = it->second;
    }
    if (!wire::write_frame(upstream, op, request->body).ok()) break;
    {
      std::lock_guard hold(mu_);
      ++requests_[op];
    }
    if (rule && rule->fault == Fault::CloseAfterRequest) break;
    bool replied = false;
    bool going_on = true;
    while (!replied && going_on) {
      auto frame = wire::read_frame(upstream);
      if (!frame.ok()) {
        going_on = false;
        break;
      }
      // Progress frames do not finish a request. Under DelayReply they pass at once and only the
      // final reply waits: with a 200 ms delay and two progress frames, the client gets both
      // directly and the reply 200 ms after the daemon gave it.
      replied = frame->kind != wire::kProgress;
      if (replied) {
        std::lock_guard hold(mu_);
        ++answered_[op];
      }
      // Progress frames are withheld too, and reading goes on to the final reply, so the
      // connection closes only after the daemon has answered or its side has failed.
      if (rule && rule->fault == Fault::DropReply) continue;
      if (replied && rule && rule->fault == Fault::DelayReply && !pause(rule->delay)) going_on = false;
      if (going_on && !wire::write_frame(client, frame->kind, frame->body).ok()) going_on = false;
    }
    if (!going_on || (rule && rule->fault == Fault::DropReply)) break;
  }
  forget(upstream);
  forget(client);
}

void FaultProxy::set(uint8_t op, Fault fault, std::chrono::milliseconds delay) {
  std::lock_guard hold(mu_);
  rules_[op] = Rule{fault, delay};
}

void FaultProxy::clear(uint8_t op) {
  std::lock_guard hold(mu_);
  rules_.erase(op);
}

uint64_t FaultProxy::requests(uint8_t op) const {
  std::lock_guard hold(mu_);
  auto it = requests_.find(op);
  return it == requests_.end() ? 0 : it->second;
}

uint64_t FaultProxy::answered(uint8_t op) const {
  std::lock_guard hold(mu_);
  auto it = answered_.find(op);
  return it == answered_.end() ? 0 : it->second;
}

uint64_t FaultProxy::connections() const {
  std::lock_guard hold(mu_);
  return connections_;
}

}  // namespace pelk::smb::adapter::testing
