/*
 * Plays the listening end of a framed Unix socket so that a test can script its replies, odd ones
 * included. A frame is one byte of kind or status, a 32-bit big-endian body length, then the body.
 * A test either drives connections itself through accept, or gives answer_each a script; its
 * thread then takes one connection at a time, reads one request, records it, waits while held and
 * sends the script's frames. mu_ guards the recorded requests, the held flag and the answered
 * count.
 */
#include "testing/frame_peer.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace pelk::testing {
namespace {

constexpr int kBoundMs = 60'000;

// Waits until fd is readable (or has hung up); false after the bound.
bool readable(int fd, int timeout_ms = kBoundMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

// Reads exactly into, or false when the connection ended or the bound passed.
bool read_exact(int fd, uint8_t* into, size_t n) {
  size_t done = 0;
  while (done < n) {
    // The bound covers each wait for more bytes, not the whole read.
    if (!readable(fd)) return false;
    const ssize_t got = ::recv(fd, into + done, n - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

void write_all(int fd, const uint8_t* from, size_t n) {
  size_t done = 0;
  while (done < n) {
    // MSG_NOSIGNAL makes a send to a closed link fail with EPIPE; the SIGPIPE it would otherwise
    // raise ends the process by default.
    const ssize_t put = ::send(fd, from + done, n - done, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // the link went; what it missed is the test's to notice
    done += static_cast<size_t>(put);
  }
}

}  // namespace

std::optional<PeerRequest> FramePeer::Connection::read_request() {
  std::array<uint8_t, 5> head{};
  if (!read_exact(fd_.get(), head.data(), head.size())) return std::nullopt;
  // Head bytes 7, 0, 0, 1, 2 give kind 7 and a length of 1 * 256 + 2 = 258.
  const uint32_t len = (uint32_t{head[1]} << 24) | (uint32_t{head[2]} << 16) | (uint32_t{head[3]} << 8) | head[4];
  PeerRequest request{head[0], Bytes(len)};
  if (len > 0 && !read_exact(fd_.get(), request.body.data(), len)) return std::nullopt;
  return request;
}

void FramePeer::Connection::send(const PeerFrame& frame) {
  // announced changes only the length in the head. Announcing 10 with a body of 4 leaves the
  // reader waiting for 6 bytes that this call does not send.
  const uint32_t len = frame.announced.value_or(static_cast<uint32_t>(frame.body.size()));
  const std::array<uint8_t, 5> head{frame.status, static_cast<uint8_t>(len >> 24), static_cast<uint8_t>(len >> 16),
                                    static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
  write_all(fd_.get(), head.data(), head.size());
  write_all(fd_.get(), frame.body.data(), frame.body.size());
}

void FramePeer::Connection::send_bytes(std::span<const uint8_t> bytes, size_t step) {
  // step must be above 0 for the loop to advance. Ten bytes with step 4 go out as 4, 4 and 2.
  for (size_t at = 0; at < bytes.size(); at += step) {
    write_all(fd_.get(), bytes.data() + at, std::min(step, bytes.size() - at));
  }
}

bool FramePeer::Connection::await_closed_by_link() {
  uint8_t byte = 0;
  while (readable(fd_.get())) {
    // Bytes that still arrive are read and dropped, because the end of the stream shows only after
    // them.
    const ssize_t got = ::recv(fd_.get(), &byte, 1, 0);
    if (got == 0 || (got < 0 && errno != EINTR)) return true;
  }
  return false;
}

FramePeer::FramePeer(std::string socket_path) : path_(std::move(socket_path)) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path that fills sun_path exactly is refused too, which leaves room for the closing zero byte
  // that addr already holds.
  if (path_.size() >= sizeof addr.sun_path) throw std::runtime_error("frame peer: socket path too long: " + path_);
  std::memcpy(addr.sun_path, path_.data(), path_.size());
  ::unlink(path_.c_str());
  // A socket file left at this path would make bind fail, hence the unlink before it.
  listener_ = platform::Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener_.valid() || ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_.get(), 64) != 0) {
    throw std::runtime_error("frame peer: cannot listen on " + path_ + ": " + std::strerror(errno));
  }
}

FramePeer::~FramePeer() {
  // Set before both wake-ups, so that the server thread sees it whether it was waiting on cv_ or
  // in poll. The join must come before the members that serve uses are destroyed.
  stopping_ = true;
  release();
  // Wakes a thread blocked in poll on the listener.
  ::shutdown(listener_.get(), SHUT_RDWR);
  if (server_.joinable()) server_.join();
  ::unlink(path_.c_str());
}

std::optional<FramePeer::Connection> FramePeer::accept() {
  if (!readable(listener_.get())) return std::nullopt;
  const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return Connection(platform::Fd(fd));
}

bool FramePeer::connection_pending() const { return readable(listener_.get(), 0); }

void FramePeer::answer_each(Script script) {
  // The script is in place before the thread that reads it starts. Call this once per peer:
  // assigning over a running std::thread ends the process.
  script_ = std::move(script);
  server_ = std::thread([this] { serve(); });
}

void FramePeer::serve() {
  while (!stopping_) {
    pollfd p{listener_.get(), POLLIN, 0};
    if (::poll(&p, 1, -1) < 0 && errno == EINTR) continue;
    if (stopping_) return;
    const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listener was shut down
    }
    Connection conn{platform::Fd(fd)};
    auto request = conn.read_request();
    // A connection that ends before a whole request is neither recorded nor counted as answered.
    if (!request) continue;
    {
      std::unique_lock g(mu_);
      // Recorded before the wait, so a test can see a held request in requests(). The wait gives
      // up mu_, which lets that call and release() through.
      requests_.push_back(*request);
      cv_.wait(g, [&] { return !held_ || stopping_; });
    }
    // The script runs on the server thread without mu_, so it may itself call requests() or
    // hold().
    for (const PeerFrame& frame : script_(*request)) conn.send(frame);
    {
      std::lock_guard g(mu_);
      // Counted after the sends, so await_answered(n) comes true only once the frames of n
      // requests have been through send.
      ++answered_;
    }
    cv_.notify_all();
  }
}

std::vector<PeerRequest> FramePeer::requests() const {
  std::lock_guard g(mu_);
  return requests_;
}

bool FramePeer::await_answered(size_t n) const {
  std::unique_lock g(mu_);
  return cv_.wait_for(g, std::chrono::milliseconds(kBoundMs), [&] { return answered_ >= n; });
}

void FramePeer::hold() {
  std::lock_guard g(mu_);
  held_ = true;
}

void FramePeer::release() {
  {
    std::lock_guard g(mu_);
    held_ = false;
  }
  cv_.notify_all();
}

}  // namespace pelk::testing
