// FaultStore: a small in-memory HTTP/1.1 server on 127.0.0.1 for tests and benchmarks of the
// object-store client. A handler written by the test decides every answer: its status, headers
// and body, how long the head is withheld, a body shorter than the length it claims, a stall
// before the body. Connections are kept alive between requests unless the answer says otherwise.
//
// Thread-safety: one thread per connection calls the handler, so a handler must be safe to call
// from several threads; requests() and connections() may be read at any time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pelk::faultstore {

struct Request {
  std::string method;
  std::string target;  // path and query, as sent
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  // The first value of a header, or empty.
  std::string header(const std::string& lower_name) const;
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Bytes served without a copy: body_view of shared (used instead of body when set).
  std::shared_ptr<const std::string> shared;
  size_t shared_offset = 0;
  size_t shared_length = 0;
  // The Content-Length claimed; more than the body sent makes a short body. None: the body's size.
  std::optional<size_t> claimed_length;
  int delay_head_ms = 0;   // wait before anything of the answer is sent
  int stall_body_ms = 0;   // wait between the head and the body
  bool close = false;      // close the connection after this answer
  bool no_content_length = false;
};

// How far the store reads each request before it stops reading and only holds the connection
// open (a peer that stalls a client's sending), and the receive buffer of its connections.
struct Reading {
  enum class Upto { Everything, Head, Nothing };
  Upto upto = Upto::Everything;
  std::optional<int> receive_buffer;  // bytes; none: the system sizes it
};

class FaultStore {
 public:
  using Handler = std::function<Reply(const Request&)>;
  static std::unique_ptr<FaultStore> start(Handler handler, std::string* why);
  static std::unique_ptr<FaultStore> start(Handler handler, Reading reading, std::string* why);
  ~FaultStore();
  FaultStore(const FaultStore&) = delete;
  FaultStore& operator=(const FaultStore&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:PORT"
  std::string endpoint() const;
  // Connections accepted so far.
  size_t connections() const { return accepted_.load(); }
  // Every request received so far (bodies included); a request whose body is not read is listed
  // with its head only.
  std::vector<Request> requests() const;

 private:
  FaultStore() = default;
  void accept_loop();
  void serve(int fd);
  bool wait_or_stop(int ms);

  Handler handler_;
  Reading reading_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> accepted_{0};
  std::thread acceptor_;
  mutable std::mutex mu_;
  std::condition_variable stop_cv_;
  std::set<int> open_;                 // guarded by mu_
  std::vector<std::thread> workers_;   // guarded by mu_
  std::vector<Request> log_;           // guarded by mu_
};

}  // namespace pelk::faultstore
