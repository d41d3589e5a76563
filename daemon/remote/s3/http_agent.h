// HttpAgent: the object store's HTTP/1.1 client over libcurl. One request runs on the calling
// thread from start to end; connections are kept in a pool of idle slots (one connection each)
// and reused by later requests to the same host. Each phase of an exchange has its own time limit
// (connect, send the head, send the body, receive the head, receive the body), checked between
// short waits so that a stalled phase fails close to its limit. Statuses of every kind come back
// as answers; redirects are never followed; TLS certificates are always verified.
//
// Thread-safety: send() may be called from many threads at once on one agent; the pool is locked
// inside. PhaseTimes is per thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daemon/remote/s3/pacer.h"
#include "daemon/remote/s3/reply_head.h"
#include "platform/clock.h"

namespace pelk::s3 {

using Millis = std::chrono::milliseconds;

// Per-phase limits; an absent limit does not bound its phase.
struct Limits {
  std::optional<Millis> connect = Millis(10'000);
  std::optional<Millis> send_head = Millis(15'000);
  std::optional<Millis> send_body = Millis(300'000);
  std::optional<Millis> response_head = Millis(30'000);
  std::optional<Millis> response_body = Millis(60'000);
  // Bounds the whole exchange (probes); none by default.
  std::optional<Millis> overall;
};

// What the calling thread's last request spent on name resolution and on opening a connection
// (absent when a pooled connection was reused).
struct PhaseTimes {
  std::chrono::nanoseconds last_resolve{0};
  std::optional<std::chrono::nanoseconds> last_connect;
};
PhaseTimes& phase_times();
void reset_phase_times();

struct HttpRequest {
  std::string method;  // "GET", "HEAD", "PUT", "POST", "DELETE"
  std::string url;
  std::string host;    // sent as the Host header
  std::vector<std::pair<std::string, std::string>> headers;
  std::span<const uint8_t> body;  // sent with a content-length for PUT and POST
  Paced* paced = nullptr;         // when set, the body is read through it instead
  Limits limits;
};

// What to do with the body once the head is in: stop (the connection is dropped unread) or keep
// at most cap bytes; a body longer than cap ends the exchange with over_cap set.
struct BodyPlan {
  bool stop = false;
  uint64_t cap = UINT64_MAX;
  size_t reserve = 0;  // room made before the first byte, when the caller knows what it asked for
};

struct HttpHooks {
  std::function<BodyPlan(const HttpHead&)> on_head;  // none: keep everything
  std::function<void(size_t)> on_chunk;               // each non-empty piece of body that arrives
};

struct HttpExchange {
  // Set when no response head arrived: the transport's sentence.
  std::optional<std::string> failure;
  HttpHead head;
  std::vector<uint8_t> body;
  bool stopped = false;   // on_head asked to stop
  bool over_cap = false;  // the body went past the plan's cap (body holds cap bytes)
  // A transport failure after the head arrived (the body is incomplete).
  std::optional<std::string> body_failure;
  std::chrono::nanoseconds ttfb{0};   // start to the arrival of the head (or the failure)
  std::chrono::nanoseconds total{0};  // start to the end of the exchange
  bool reused = false;                // the request ran on a pooled connection
};

struct AgentSettings {
  size_t idle_connections = 64;
  // A file of authorities (PEM) that server certificates are verified against instead of the
  // system's trust roots, for a store of one's own (tests). Verification itself is never off.
  std::optional<std::string> ca_file;
  // The kernel's send buffer of each connection in bytes; none: the system sizes it.
  std::optional<int> send_buffer;
  // What the phase limits and an exchange's times are measured on.
  platform::NanosClock clock = platform::monotonic_nanos;
};

class HttpAgent {
 public:
  explicit HttpAgent(AgentSettings settings = {});
  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  HttpExchange send(const HttpRequest& request, const HttpHooks& hooks = {});

 private:
  struct Slot;
  std::unique_ptr<Slot> take();
  void give_back(std::unique_ptr<Slot> slot);

  AgentSettings settings_;
  std::mutex mu_;
  std::vector<std::unique_ptr<Slot>> idle_;  // guarded by mu_
};

// True when the process environment names a proxy (ALL_PROXY, HTTPS_PROXY, HTTP_PROXY, in upper or
// lower case, with a non-empty value).
bool proxy_configured();

}  // namespace pelk::s3
