// A peer on loopback that reads each request whole (head and the body its Content-Length names)
// and then, as told: answers 200 "{}", closes without answering, or keeps the connection open
// without a word until it is stopped. It keeps the raw bytes of every request it read, so a test
// sees exactly what went on the wire.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/loopback_listener.h"

namespace pelk::app::account::testing {

class RawPeer {
 public:
  enum class Mode { answer, close, hang };

  explicit RawPeer(Mode mode) : mode_(mode), listener_(pelk::testing::listen_on_loopback(16)) {
    thread_ = std::thread([this] { serve(); });
  }
  ~RawPeer() {
    stop_ = true;
    thread_.join();
    if (listener_.fd >= 0) ::close(listener_.fd);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  int port() const { return listener_.port; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()); }
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
  }

 private:
  static size_t contentLength(const std::string& head) {
    std::string lower;
    for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return std::stoul(head.substr(at + 17));
  }

  void serve() {
    std::vector<int> open;
    while (!stop_) {
      pollfd p{listener_.fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int fd = ::accept(listener_.fd, nullptr, nullptr);
      if (fd < 0) continue;
      std::string bytes;
      char buf[4096];
      size_t end = std::string::npos;
      while (!stop_) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 20) <= 0) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
        if (end == std::string::npos) end = bytes.find("\r\n\r\n");
        if (end != std::string::npos && bytes.size() >= end + 4 + contentLength(bytes.substr(0, end))) break;
      }
      {
        std::lock_guard<std::mutex> g(lock_);
        requests_.push_back(bytes);
      }
      if (mode_ == Mode::answer) {
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
        [[maybe_unused]] ssize_t w = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      if (mode_ == Mode::hang) {
        open.push_back(fd);
      } else {
        ::close(fd);
      }
    }
    for (int fd : open) ::close(fd);
  }

  Mode mode_;
  pelk::testing::LoopbackListener listener_;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace pelk::app::account::testing
