/*
 * Answers HTTP/1.1 requests on a loopback port with whatever the handler returns. The acceptor
 * thread polls the listener and gives each connection its own worker, which parses a request, logs
 * it, calls the handler and writes the reply, repeating until a reply, the peer or the stop ends
 * the connection. mu_ guards the log, the open sockets and the worker list, and the scripted waits
 * sleep on it so that a stop cuts them short. Shutdown depends on its order: raise the flag, wake
 * sleepers and shut sockets down, join the acceptor, then join the workers.
 */
#include "tools/fault-store/fault_store.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace pelk::faultstore {

namespace {

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Loops because send may take only part of the data. MSG_NOSIGNAL makes a write to a closed peer
// return an error instead of raising SIGPIPE, which would end the process.
bool send_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 412: return "Precondition Failed";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

// Compares exactly, so the caller must pass the name in lower case. A header sent with an empty
// value looks the same as an absent one.
std::string Request::header(const std::string& lower_name) const {
  for (const auto& [n, v] : headers) {
    if (n == lower_name) return v;
  }
  return "";
}

std::unique_ptr<FaultStore> FaultStore::start(Handler handler, std::string* why) {
  return start(std::move(handler), Reading{}, why);
}

std::unique_ptr<FaultStore> FaultStore::start(Handler handler, Reading reading, std::string* why) {
  std::unique_ptr<FaultStore> s(new FaultStore());
  s->handler_ = std::move(handler);
  s->reading_ = reading;
  s->listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(s->listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Set before listening, so that every accepted connection starts with it.
  if (reading.receive_buffer) {
    ::setsockopt(s->listener_, SOL_SOCKET, SO_RCVBUF, &*reading.receive_buffer, sizeof(int));
  }
  // The port stays zero, so the system picks a free one and getsockname reads it back below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s->listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s->listener_, 128) != 0) {
    // The error text is taken before close, which may change errno.
    if (why) *why = std::string("fault store: cannot listen: ") + std::strerror(errno);
    ::close(s->listener_);
    // The destructor runs on this return, and -1 keeps it from closing the descriptor a second
    // time.
    s->listener_ = -1;
    return nullptr;
  }
  socklen_t len = sizeof a;
  ::getsockname(s->listener_, reinterpret_cast<sockaddr*>(&a), &len);
  s->port_ = ntohs(a.sin_port);
  // Started last, because the thread and its workers read the listener, the handler and the
  // reading settings without a lock.
  s->acceptor_ = std::thread([p = s.get()] { p->accept_loop(); });
  return s;
}

FaultStore::~FaultStore() {
  stopping_ = true;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_cv_.notify_all();
    // Makes a recv or send blocked in a worker return, so that the joins below can finish.
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  // With the acceptor gone no worker can be added. The joins run without mu_, since a finishing
  // worker needs it to leave open_.
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mu_);
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
  if (listener_ >= 0) ::close(listener_);
}

std::string FaultStore::endpoint() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<Request> FaultStore::requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

void FaultStore::accept_loop() {
  while (!stopping_) {
    // The 100 ms limit lets the loop notice a stop when no client connects.
    pollfd p{listener_, POLLIN, 0};
    const int rc = ::poll(&p, 1, 100);
    if (rc <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++accepted_;
    std::lock_guard<std::mutex> lock(mu_);
    // Looked at again under the lock: a connection either enters open_ before the destructor shuts
    // that set down, or is seen as late here. Otherwise a worker could stay in recv and its join
    // never return.
    if (stopping_) {
      ::close(fd);
      break;
    }
    open_.insert(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

// True when the whole time passed, false once the store is stopping, including a stop that came
// before the wait.
bool FaultStore::wait_or_stop(int ms) {
  std::unique_lock<std::mutex> lock(mu_);
  return !stop_cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_.load(); });
}

void FaultStore::serve(int fd) {
  std::string buf;
  char chunk[65536];
  bool open = true;
  // Holds the connection without reading more until the store stops.
  auto hold = [&] {
    while (wait_or_stop(100)) {
    }
    open = false;
  };
  // Unread bytes fill the socket buffers until the peer's sending stalls; once the hold ends, the
  // loop is skipped and the connection closes.
  if (reading_.upto == Reading::Upto::Nothing) hold();
  while (open && !stopping_) {
    size_t end;
    while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        open = false;
        break;
      }
      buf.append(chunk, static_cast<size_t>(n));
    }
    if (!open) break;
    Request req;
    const std::string head = buf.substr(0, end);
    // What stays in buf is the start of the body or of the next request, so it must carry over.
    buf.erase(0, end + 4);
    size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    // For "GET /a?x HTTP/1.1" the spaces are at 3 and 8, so the target is the 4 characters from 4:
    // "/a?x".
    const size_t sp1 = first.find(' ');
    const size_t sp2 = first.find(' ', sp1 + 1);
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
    while (at < head.size()) {
      size_t next = head.find("\r\n", at);
      if (next == std::string::npos) next = head.size();
      const std::string line = head.substr(at, next - at);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) req.headers.emplace_back(lower(trim(line.substr(0, colon))), trim(line.substr(colon + 1)));
      at = next + 2;
    }
    // The request is logged before the hold, so a test can see it while its sender is stalled. The
    // handler is not called.
    if (reading_.upto == Reading::Upto::Head) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        log_.push_back(req);
      }
      hold();
      break;
    }
    const std::string length_text = req.header("content-length");
    const size_t length = length_text.empty() ? 0 : std::stoull(length_text);
    // A peer that leaves in mid-body gets no answer, and its request is not logged.
    while (buf.size() < length) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        open = false;
        break;
      }
      buf.append(chunk, static_cast<size_t>(n));
    }
    if (!open) break;
    req.body = buf.substr(0, length);
    buf.erase(0, length);
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Cut on a copy, so the handler still gets the whole body.
      Request logged = req;
      if (logged.body.size() > 65536) logged.body.resize(65536);  // enough for checks, bounded memory
      log_.push_back(std::move(logged));
    }

    // Called without mu_, so a handler that blocks holds up only its own connection.
    Reply reply = handler_(req);
    if (reply.delay_head_ms > 0 && !wait_or_stop(reply.delay_head_ms)) break;
    const char* body = reply.shared ? reply.shared->data() + reply.shared_offset : reply.body.data();
    const size_t body_len = reply.shared ? reply.shared_length : reply.body.size();
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    for (const auto& [n, v] : reply.headers) out += n + ": " + v + "\r\n";
    if (!reply.no_content_length) {
      out += "Content-Length: " + std::to_string(reply.claimed_length.value_or(body_len)) + "\r\n";
    }
    if (reply.close || reply.no_content_length) out += "Connection: close\r\n";
    out += "\r\n";
    if (!send_all(fd, out.data(), out.size())) break;
    if (reply.stall_body_ms > 0 && !wait_or_stop(reply.stall_body_ms)) break;
    const bool head_only = req.method == "HEAD";
    if (!head_only && body_len > 0 && !send_all(fd, body, body_len)) break;
    // A body without a length ends where the connection does. With 100 bytes claimed and 40 sent,
    // closing makes the body short; left open, the client would take the next reply for the other
    // 60.
    if (reply.close || reply.no_content_length || (reply.claimed_length && *reply.claimed_length > body_len)) break;
  }
  {
    // Leaves the set before the close, so the destructor cannot shut down a reused descriptor
    // number.
    std::lock_guard<std::mutex> lock(mu_);
    open_.erase(fd);
  }
  ::close(fd);
}

}  // namespace pelk::faultstore
