/*
 * Runs an HTTP exchange on the calling thread by driving a libcurl multi handle that holds one
 * easy handle. send() takes a slot from the pool, sets the options afresh and loops over
 * curl_multi_perform, while the callbacks note in a shared Transfer when the connection was ready,
 * the body began and ended, and the head was complete. Between steps the loop reads those marks to
 * tell which phase is running and whether its limit has passed. Afterwards it gathers curl's
 * result and timings, files a failure as before or after the head, and gives the slot back.
 */
#include "daemon/remote/s3/http_agent.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>

#include "platform/clock.h"
#include "platform/curl/curl_global.h"

namespace pelk::s3 {

namespace {

using std::chrono::nanoseconds;

// send() overwrites this near its end, so a caller reads it on the same thread and before that
// thread's next request.
thread_local PhaseTimes tls_phase_times;

// Everything one request's callbacks share with the loop that drives it.
struct Transfer {
  // These pointers borrow from send()'s arguments, locals and settings. The callbacks run inside
  // send()'s own curl calls, on its thread, so the fields need no lock.
  const platform::NanosClock* clock = nullptr;
  const HttpRequest* request = nullptr;
  const HttpHooks* hooks = nullptr;
  HttpExchange* out = nullptr;
  int64_t start = 0;

  bool has_body = false;
  uint64_t body_size = 0;
  uint64_t body_given = 0;
  bool body_started = false;
  int64_t body_started_at = 0;
  bool body_done = false;
  int64_t body_done_at = 0;

  bool connected = false;
  int64_t connected_at = 0;

  // Set for the final answer's head, not for an interim 1xx one; from then on a failure counts
  // against the body.
  bool head_complete = false;
  int64_t head_at = 0;
  BodyPlan plan;
};

size_t on_read(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const int64_t now = (*t->clock)();
  if (!t->body_started) {
    t->body_started = true;
    t->body_started_at = now;
  }
  const size_t room = size * count;
  size_t given = 0;
  if (t->request->paced != nullptr) {
    given = t->request->paced->read(reinterpret_cast<uint8_t*>(buffer), room);
  } else {
    const auto left = t->request->body.subspan(static_cast<size_t>(t->body_given));
    given = std::min(room, left.size());
    if (given > 0) std::memcpy(buffer, left.data(), given);
  }
  t->body_given += given;
  // Marks the end as soon as the last byte is handed over, without waiting for a read that gives
  // 0. With 300000 bytes and a room of 262144, the second call gives 37856 and ends the body.
  if (!t->body_done && (given == 0 || t->body_given >= t->body_size)) {
    t->body_done = true;
    t->body_done_at = now;
  }
  return given;
}

// Runs once the connection (new or pooled) is ready, just before the request is sent.
int on_prereq(void* user, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(user);
  t->connected = true;
  t->connected_at = (*t->clock)();
  return CURL_PREREQFUNC_OK;
}

// curl calls this once per header line, and a return other than len aborts the transfer. The blank
// line that ends the head triggers the work below, so on_head has chosen the plan before on_write
// sees any body.
size_t on_header(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * count;
  std::string_view line(buffer, len);
  HttpHead& head = t->out->head;
  if (read_head_line(line, head) != HeadLine::End) return len;
  if (head.status >= 100 && head.status < 200) return len;  // an interim answer: the real one follows
  t->head_complete = true;
  t->head_at = (*t->clock)();
  t->out->ttfb = nanoseconds(t->head_at - t->start);
  if (t->hooks->on_head) t->plan = t->hooks->on_head(head);
  if (t->plan.reserve > 0) t->out->body.reserve(t->plan.reserve);
  if (t->plan.stop) {
    t->out->stopped = true;
    return 0;  // ends the exchange; the connection is dropped with its unread body
  }
  return len;
}

size_t on_write(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * count;
  auto& body = t->out->body;
  // As bytes of the body's own type, so that appending is one block copy, not a byte loop.
  const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
  // Taking the smaller of cap and size keeps the subtraction from wrapping. With a cap of 10, 8
  // bytes held and 5 arriving, room is 2: two are kept, over_cap is set and the 0 returned ends
  // the transfer. A body of exactly cap bytes passes.
  const uint64_t room = t->plan.cap - std::min<uint64_t>(t->plan.cap, body.size());
  if (len > room) {
    body.insert(body.end(), bytes, bytes + room);
    t->out->over_cap = true;
    if (room > 0 && t->hooks->on_chunk) t->hooks->on_chunk(static_cast<size_t>(room));
    return 0;
  }
  body.insert(body.end(), bytes, bytes + len);
  if (len > 0 && t->hooks->on_chunk) t->hooks->on_chunk(len);
  return len;
}

std::string millis_text(Millis m) { return std::to_string(m.count()) + " ms"; }

// curl calls this after creating a socket and before connecting it, so the size is in place from
// the start. The setsockopt result is not looked at, and the connection goes ahead either way.
int on_socket(void* user, curl_socket_t fd, curlsocktype) {
  const int bytes = *static_cast<const int*>(user);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  return CURL_SOCKOPT_OK;
}

}  // namespace

PhaseTimes& phase_times() { return tls_phase_times; }

void reset_phase_times() { tls_phase_times = PhaseTimes{}; }


// The multi handle holds the open connection between requests, so it is pooled together with its
// easy handle. send() detaches the easy handle before a slot is given back.
struct HttpAgent::Slot {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  ~Slot() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
  }
};

HttpAgent::HttpAgent(AgentSettings settings) : settings_(std::move(settings)) { platform::curl_global_ready(); }

// Defined here because destroying idle_ needs the complete Slot type, which the header only
// declares.
HttpAgent::~HttpAgent() = default;

std::unique_ptr<HttpAgent::Slot> HttpAgent::take() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      // The slot returned last is taken first, as its connection has been idle for the shortest
      // time.
      auto slot = std::move(idle_.back());
      idle_.pop_back();
      return slot;
    }
  }
  // Built outside the lock, so other threads need not wait for it. A handle that could not be made
  // stays null, and send() checks for that.
  auto slot = std::make_unique<Slot>();
  slot->multi = curl_multi_init();
  slot->easy = curl_easy_init();
  if (slot->multi != nullptr) curl_multi_setopt(slot->multi, CURLMOPT_MAXCONNECTS, 1L);
  return slot;
}

void HttpAgent::give_back(std::unique_ptr<Slot> slot) {
  std::lock_guard<std::mutex> lock(mu_);
  // When the pool is full the slot is not moved from, so it is destroyed with the parameter and
  // its connection closes. With idle_connections at 0 nothing is reused.
  if (idle_.size() < settings_.idle_connections) idle_.push_back(std::move(slot));
}

HttpExchange HttpAgent::send(const HttpRequest& request, const HttpHooks& hooks) {
  HttpExchange out;
  auto slot = take();
  if (slot->multi == nullptr || slot->easy == nullptr) {
    out.failure = "could not set up an HTTP transfer";
    return out;
  }
  CURL* easy = slot->easy;
  // Clears the previous request's options, such as NOBODY or a custom method, which would
  // otherwise carry over. The open connection survives the reset.
  curl_easy_reset(easy);

  const platform::NanosClock& clock = settings_.clock;
  Transfer t;
  t.clock = &clock;
  t.request = &request;
  t.hooks = &hooks;
  t.out = &out;
  t.start = clock();

  char errbuf[CURL_ERROR_SIZE];
  // Left empty so that a non-empty buffer later means curl wrote a message there.
  errbuf[0] = 0;
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Without this curl would resolve segments such as "/../" and ask for a different path from the
  // one given.
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  // Keeps curl from using signals for its timeouts, which would not suit a process with many
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (settings_.ca_file) curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.ca_file->c_str());
  if (settings_.send_buffer) {
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, on_socket);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &*settings_.send_buffer);
  }
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 262144L);
  curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 262144L);
  if (request.limits.connect) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.limits.connect->count()));
  }
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, on_prereq);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &t);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);

  if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    // A reply to HEAD may declare a length but carries no body; this keeps curl from waiting for
    // one.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.method == "PUT" || request.method == "POST") {
    t.has_body = true;
    t.body_size = request.body.size();
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // The declared length comes from request.body even when a paced reader supplies the bytes, so
    // both must agree on the size.
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, on_read);
    curl_easy_setopt(easy, CURLOPT_READDATA, &t);
    if (request.body.empty()) {
      // There is nothing to read, so on_read cannot be relied on to mark the end, and the loop
      // would stay in the send-head phase.
      t.body_done = true;
    }
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  curl_slist* list = nullptr;
  std::string host_line = "Host: " + request.host;
  list = curl_slist_append(list, host_line.c_str());
  for (const auto& [name, value] : request.headers) {
    // "name;" sends a header with an empty value; "name:" would remove it instead.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  // Removes the "Expect: 100-continue" header curl may add to an upload, and with it the pause for
  // an interim answer.
  list = curl_slist_append(list, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

  CURLM* multi = slot->multi;
  curl_multi_add_handle(multi, easy);

  std::optional<std::string> timed_out;
  const bool& connected = t.connected;
  const int64_t& connected_at = t.connected_at;
  for (;;) {
    int running = 0;
    const CURLMcode mc = curl_multi_perform(multi, &running);
    if (mc != CURLM_OK) {
      timed_out = std::string("transfer failed: ") + curl_multi_strerror(mc);
      break;
    }
    // Tested before the limits, so an exchange that has just finished is not reported as timed
    // out.
    if (running == 0) break;

    const int64_t now = clock();
    // The phase now running, when it began and its limit.
    const char* phase = nullptr;
    int64_t began = 0;
    std::optional<Millis> limit;
    // Comes first because a store may answer before the whole body is sent; the response phase
    // then applies although body_done is still false.
    if (t.head_complete) {
      phase = "receiving the response body";
      began = t.head_at;
      limit = request.limits.response_body;
    } else if (!connected) {
      phase = "connecting";
      began = t.start;
      limit = request.limits.connect;
    } else if (t.has_body && !t.body_done) {
      if (!t.body_started) {
        phase = "sending the request head";
        began = connected_at;
        limit = request.limits.send_head;
      } else {
        phase = "sending the request body";
        began = t.body_started_at;
        limit = request.limits.send_body;
      }
    } else {
      phase = "waiting for the response head";
      // body_done_at stays 0 for an empty body, and the wait then counts from the connection being
      // ready.
      began = (t.has_body && t.body_done_at > 0) ? std::max(t.body_done_at, connected_at) : connected_at;
      limit = request.limits.response_head;
    }
    int64_t wait_until = now + 1'000'000'000LL;
    if (limit) {
      const int64_t deadline = began + std::chrono::duration_cast<nanoseconds>(*limit).count();
      if (now >= deadline) {
        timed_out = std::string("timed out ") + phase + " (limit " + millis_text(*limit) + ")";
        break;
      }
      wait_until = std::min(wait_until, deadline);
    }
    if (request.limits.overall) {
      const int64_t deadline =
          t.start + std::chrono::duration_cast<nanoseconds>(*request.limits.overall).count();
      if (now >= deadline) {
        timed_out = "timed out after " + millis_text(*request.limits.overall);
        break;
      }
      wait_until = std::min(wait_until, deadline);
    }
    // Rounds up so the poll does not wake just short of the deadline and spin: 1,500,000 ns left
    // gives 2 ms. Socket activity ends the wait sooner, and no wait is planned beyond one second.
    const int wait_ms = static_cast<int>(std::max<int64_t>(1, (wait_until - now + 999'999) / 1'000'000));
    curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
  }

  CURLcode code = CURLE_OK;
  bool finished = false;
  int pending = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &pending)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
      code = msg->data.result;
      finished = true;
    }
  }
  const int64_t end = clock();
  out.total = nanoseconds(end - t.start);

  long connects = 0;
  curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
  curl_off_t lookup = 0, tcp = 0, tls = 0;
  curl_easy_getinfo(easy, CURLINFO_NAMELOOKUP_TIME_T, &lookup);
  curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &tcp);
  curl_easy_getinfo(easy, CURLINFO_APPCONNECT_TIME_T, &tls);
  PhaseTimes& times = tls_phase_times;
  times.last_resolve = std::chrono::microseconds(lookup);
  if (connects > 0) {
    // Both times count from the start and include the lookup; the TLS time is 0 on plain HTTP.
    // Lookup 5 ms, TCP 25 ms and TLS 60 ms give 55 ms.
    const curl_off_t opened = std::max(tcp, tls);
    times.last_connect = std::chrono::microseconds(std::max<curl_off_t>(0, opened - lookup));
  } else if (!connected) {
    // The connection could not be opened: its attempt still took this long.
    times.last_connect = nanoseconds(end - t.start) - std::chrono::microseconds(lookup);
  } else {
    times.last_connect.reset();
  }
  out.reused = connected && connects == 0;

  // The handle must leave the multi before the slot can serve again, and the header list must
  // outlive the transfer, so it is freed after this. Removing an unfinished transfer makes curl
  // close its connection.
  curl_multi_remove_handle(multi, easy);
  curl_slist_free_all(list);

  std::optional<std::string> problem = timed_out;
  if (!problem && finished && code != CURLE_OK) {
    // A callback that returns 0 makes curl report a write error; here that is the requested
    // outcome, not a failure.
    const bool our_stop = out.stopped || (out.over_cap && code == CURLE_WRITE_ERROR);
    if (!our_stop) problem = errbuf[0] != 0 ? std::string(errbuf) : std::string(curl_easy_strerror(code));
  }
  if (!problem && !finished) problem = "the transfer ended without an outcome";
  if (problem) {
    // Once the head is in, it stays usable along with the partial body; before that, the whole
    // exchange failed.
    if (t.head_complete) {
      out.body_failure = std::move(problem);
    } else {
      out.failure = std::move(problem);
      out.ttfb = out.total;
    }
  }
  give_back(std::move(slot));
  return out;
}

bool proxy_configured() {
  for (const char* name : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != 0) return true;
  }
  return false;
}

}  // namespace pelk::s3
