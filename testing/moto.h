// MotoServer: a real S3-compatible object store for tests, `moto_server` on 127.0.0.1 at a free
// port, started on construction and stopped (with its children) on destruction. Failing to start
// is a test failure: start() answers the reason and the caller asserts on it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace pelk::testing {

class MotoServer {
 public:
  // How long start() waits, at most, for a server to answer.
  static constexpr int kStartBoundSeconds = 120;

  ~MotoServer();
  MotoServer(const MotoServer&) = delete;
  MotoServer& operator=(const MotoServer&) = delete;

  // Starts a server at a free port; on failure answers nullptr and fills why.
  static std::unique_ptr<MotoServer> start(std::string* why);
  // Starts a server at exactly `port`: nullptr, with why, when the port is another's.
  static std::unique_ptr<MotoServer> start_on(int port, std::string* why);

  int port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::string endpoint() const;
  // Creates a bucket with a plain unsigned-payload PUT (moto accepts any credentials).
  bool create_bucket(const std::string& name, std::string* why) const;

 private:
  MotoServer() = default;
  // Spawns the server at `port` and waits for it until `deadline` (monotonic nanoseconds).
  static std::unique_ptr<MotoServer> launch(int port, int64_t deadline, std::string* why);
  pid_t pid_ = -1;
  int port_ = 0;
  std::string log_path_;
};

// Sends one HTTP/1.1 request to 127.0.0.1:port and answers the status code, or -1. The timeout is
// generous because a server on a loaded machine can be slow to answer; it ends with the answer.
int http_status(int port, const std::string& method, const std::string& path, int timeout_ms = 30000);

}  // namespace pelk::testing
