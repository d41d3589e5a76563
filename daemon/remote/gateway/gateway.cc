/*
 * Sends the gateway's HTTP requests over libcurl and classifies what comes back. get and post both
 * go through send, which borrows a handle from the Agent's pool, runs one Exchange per attempt and
 * retries only failures known to come before the request was written. An HTTP error status is
 * still a Reply; the reply readers turn it into an R2Error through unexpected. The text functions
 * at the end recover the meaning from that error's display text, so they depend on its "METHOD
 * path: HTTP status: body" form. The log throttle is shared by the whole process, not kept per
 * Gateway.
 */
#include "daemon/remote/gateway/gateway.h"

#include <curl/curl.h>
#include <time.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "daemon/remote/gateway/answer_watch.h"
#include "daemon/remote/gateway/json.h"
#include "platform/curl/curl_global.h"
#include "platform/log.h"
#include "platform/loopback.h"
#include "platform/random.h"

namespace pelk::gateway {
namespace {

constexpr int kAttempts = 3;
// Holds one delay fewer than there are attempts, because the last attempt is followed by none.
// send indexes it by attempt, so raising kAttempts needs another entry.
constexpr std::chrono::milliseconds kDelays[] = {std::chrono::milliseconds(200),
                                                 std::chrono::milliseconds(600)};
// A long, because curl_easy_setopt takes variadic arguments and reads this option as a long.
constexpr long kConnectMillis = 3000;
constexpr std::chrono::seconds kAnswerLimit(20);  // for the response head and again within the body
constexpr size_t kIdleHandles = 3;
// An idle connection is kept at most this long: a gateway that has dropped it since is then never
// asked to carry a request.
constexpr long kIdleSeconds = 15;

// Time of the last printed retry line; 0 means none has been printed yet.
std::atomic<uint64_t> g_last_line_at{0};
std::atomic<uint64_t> g_suppressed{0};

// The added one keeps a reading from the first second of the clock from being 0, which
// g_last_line_at uses for "none yet".
uint64_t raw_seconds_plus_one() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
  return static_cast<uint64_t>(ts.tv_sec) + 1;
}

std::string_view without_scheme(std::string_view base) {
  if (base.starts_with("https://")) base.remove_prefix(8);
  else if (base.starts_with("http://")) base.remove_prefix(7);
  while (base.ends_with('/')) base.remove_suffix(1);
  return base;
}

// The text after the first marker and the ": " that follows it.
std::optional<std::string_view> after_marker(std::string_view text, std::string_view marker) {
  size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  // The marker must already contain its trailing ": ", as in ": HTTP 401: ", so that the result
  // starts at the body.
  return text.substr(at + marker.size());
}

// Failures of these steps happen before the request is written: nothing reached the gateway.
const char* unsent_phase(CURLcode code, CURL* h) {
  // A nonzero pretransfer time means the transfer had got as far as sending. The answer is then
  // nullptr, "may have been sent", whatever the error code says.
  curl_off_t pretransfer = 0;
  curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  if (pretransfer != 0) return nullptr;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "resolving the host";
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_OPERATION_TIMEDOUT:
      return "connecting (TCP or TLS)";
    default:
      return nullptr;
  }
}

// State of a single attempt, shared by the curl callbacks through their user pointer. It lives on
// send's stack and refers to the Agent's clock, so it must outlast curl_easy_perform.
struct Exchange {
  Exchange(const Gateway::Clock& clock, size_t body_size)
      : clock(clock), body_size(body_size), watch(kAnswerLimit) {}
  const Gateway::Clock& clock;
  const size_t body_size;  // of the request
  AnswerWatch watch;
  bool ready_to_send = false;
  bool answer_overdue = false;

  std::string body;
  std::optional<std::string> retry_after;
  bool head_seen = false;
};

// libcurl calls this once the connection is up and before it writes the request. Time spent on
// connecting therefore never counts as waiting for an answer.
int on_ready_to_send(void* user, char*, char*, int, int) {
  static_cast<Exchange*>(user)->ready_to_send = true;
  return CURL_PREREQFUNC_OK;
}

// Called often while bytes move and about once a second while they do not.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  auto* ex = static_cast<Exchange*>(user);
  const int64_t now = ex->clock();
  // The wait starts when the whole request body is out. A GET has a body size of 0 and would pass
  // the size test while still connecting, hence the ready_to_send check.
  if (ex->ready_to_send && sent >= static_cast<curl_off_t>(ex->body_size)) ex->watch.sent(now);
  if (!ex->watch.expired(now)) return 0;
  // A nonzero return makes libcurl abort the transfer. The flag lets send report the overdue
  // answer instead of libcurl's text about an aborted callback.
  ex->answer_overdue = true;
  return 1;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  ex->watch.heard(ex->clock());
  ex->body.append(data, size * n);
  // Returning any other count would make libcurl fail the transfer with a write error.
  return size * n;
}

// libcurl passes one header line per call, including the status line and the blank line at the
// end. Every line also counts as a sign of life for the watch.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  ex->watch.heard(ex->clock());
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    ex->head_seen = true;
    ex->retry_after.reset();  // a new response head (after a 1xx) starts over
    return size * n;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return size * n;
  std::string name(line.substr(0, colon));
  // Header names are case-insensitive. The cast to unsigned char is needed because tolower is
  // undefined for negative values.
  for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (name != "retry-after") return size * n;
  std::string_view value = line.substr(colon + 1);
  while (value.ends_with('\n') || value.ends_with('\r')) value.remove_suffix(1);
  while (value.starts_with(' ') || value.starts_with('\t')) value.remove_prefix(1);
  // A value with a character outside tab and printable ASCII is ignored, as if the header line had
  // not been sent.
  for (char c : value) {
    if (!(c == '\t' || (c >= ' ' && c <= '~'))) return size * n;
  }
  ex->retry_after = std::string(value);
  return size * n;
}

}  // namespace

// The part of a Gateway that concurrent requests share. The mutex guards only the idle list; the
// other fields are set in create and only read afterwards. It is held by pointer, so moving the
// Gateway does not move it.
struct Gateway::Agent {
  Clock clock;
  std::string base;
  std::string token;
  std::string host;  // base without scheme and trailing "/"
  std::mutex mu;
  std::vector<CURL*> idle;  // handles keep their connections between requests

  ~Agent() {
    for (CURL* h : idle) curl_easy_cleanup(h);
  }
  // Takes the handle returned last, whose connection is the most likely to be still open. The
  // caller owns it until give_back, and gets nullptr if libcurl cannot make a new one.
  CURL* take() {
    {
      std::lock_guard<std::mutex> lock(mu);
      if (!idle.empty()) {
        CURL* h = idle.back();
        idle.pop_back();
        return h;
      }
    }
    return curl_easy_init();
  }
  void give_back(CURL* h) {
    // Resetting drops the options, which still point at send's Exchange and error buffer, but
    // keeps the open connections. It comes before the push, since another thread may take the
    // handle right after.
    curl_easy_reset(h);
    std::lock_guard<std::mutex> lock(mu);
    if (idle.size() < kIdleHandles) {
      idle.push_back(h);
      return;
    }
    curl_easy_cleanup(h);
  }
};

Moment Moment::now() {
  struct timespec ts {};
  // This clock goes on counting while the machine is suspended, so a span measured with it
  // includes sleep.
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return Moment{static_cast<uint64_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec)};
}

std::optional<Moment> Moment::plus_seconds(uint64_t seconds) const {
  // Comparing against the room left avoids the overflow that computing secs + seconds first would
  // cause.
  if (seconds > UINT64_MAX - secs) return std::nullopt;
  return Moment{secs + seconds, nanos};
}

// A negative duration adds nothing, and seconds stop at UINT64_MAX. Adding 1.5 s to 10 s and
// 700000000 ns gives 1200000000 ns in total, so 2 s are carried and the result is 12 s and
// 200000000 ns.
Moment Moment::plus(std::chrono::nanoseconds d) const {
  uint64_t add = d.count() > 0 ? static_cast<uint64_t>(d.count()) : 0;
  uint64_t total_nanos = nanos + add % 1000000000u;
  uint64_t add_secs = add / 1000000000u + total_nanos / 1000000000u;
  uint64_t s = add_secs > UINT64_MAX - secs ? UINT64_MAX : secs + add_secs;
  return Moment{s, static_cast<uint32_t>(total_nanos % 1000000000u)};
}

std::chrono::nanoseconds Moment::saturating_duration_since(Moment later, Moment earlier) {
  if (later <= earlier) return std::chrono::nanoseconds(0);
  // Differences beyond ~292 years do not fit; such lifetimes are refused before they get here.
  uint64_t ds = later.secs - earlier.secs;
  // May be negative: from 3 s 200 ns to 5 s 100 ns, ds is 2 and dn is -100, which gives 1999999900
  // ns.
  int64_t dn = static_cast<int64_t>(later.nanos) - static_cast<int64_t>(earlier.nanos);
  // The "- 1" leaves a full second of room, so adding dn below cannot overflow.
  if (ds > static_cast<uint64_t>(INT64_MAX / 1000000000 - 1)) {
    return std::chrono::nanoseconds(INT64_MAX);
  }
  return std::chrono::nanoseconds(static_cast<int64_t>(ds) * 1000000000 + dn);
}

Result<Gateway, R2Error> Gateway::create(std::string_view base, std::string_view token, Clock clock) {
  bool https = base.starts_with("https://");
  bool http = base.starts_with("http://");
  bool accepted = https;
  if (http) {
    std::string_view rest = base.substr(7);
    accepted = platform::is_loopback_address(rest.substr(0, rest.find('/')));
  }
  if (!accepted) {
    return Err(R2Error::config("a gateway must be https, or loopback for a test, not " +
                               debug_quoted(base)));
  }
  if (token.empty()) return Err(R2Error::config("the gateway session token is empty"));
  // libcurl's global setup must be done before the first handle is made, which happens in send.
  platform::curl_global_ready();
  auto agent = std::make_unique<Agent>();
  agent->clock = std::move(clock);
  agent->base = std::string(base);
  while (agent->base.ends_with('/')) agent->base.pop_back();
  agent->token = std::string(token);
  agent->host = std::string(without_scheme(agent->base));
  return Gateway(std::move(agent));
}

Gateway::Gateway(std::unique_ptr<Agent> agent) : agent_(std::move(agent)) {}
// Defaulted here because the unique_ptr needs the complete Agent to destroy it. A moved-from
// Gateway has no agent and must not be used for requests.
Gateway::Gateway(Gateway&&) noexcept = default;
Gateway& Gateway::operator=(Gateway&&) noexcept = default;
Gateway::~Gateway() = default;

const std::string& Gateway::base() const { return agent_->base; }

Result<Reply, R2Error> Gateway::get(std::string_view path) const {
  return send("GET", path, std::nullopt);
}

Result<Reply, R2Error> Gateway::post(std::string_view path,
                                     const std::optional<std::string>& body) const {
  return send("POST", path, body);
}

// Each failure falls into one of three kinds, tested in order: the reply had begun, the request
// may have been sent, or it surely was not. Only the last kind is tried again.
Result<Reply, R2Error> Gateway::send(std::string_view method, std::string_view path,
                                     const std::optional<std::string>& body) const {
  // create removed the trailing slashes from the base, so path has to begin with "/".
  const std::string url = agent_->base + std::string(path);
  const std::string label = std::string(method) + " " + std::string(path);
  for (int attempt = 0;; attempt++) {
    CURL* h = agent_->take();
    if (h == nullptr) return Err(R2Error::http("the gateway did not answer " + label + ": no HTTP handle"));
    // Made anew for each attempt, so that a failed one leaves no partial body, header or running
    // watch behind.
    Exchange ex(agent_->clock, body ? body->size() : 0);
    char errbuf[CURL_ERROR_SIZE] = {0};
    struct curl_slist* headers = nullptr;
    std::string auth = "Authorization: Bearer " + agent_->token;
    // A base may carry a path: "h:8080/api" sends "h:8080" as the host, while the URL keeps
    // "/api".
    std::string host = "Host: " + agent_->host.substr(0, agent_->host.find('/'));
    headers = curl_slist_append(headers, auth.c_str());
    headers = curl_slist_append(headers, host.c_str());
    // A header given with no value tells libcurl to leave out the one it would add itself. Without
    // this a larger POST could first wait for a "100 Continue".
    headers = curl_slist_append(headers, "Expect:");
    headers = curl_slist_append(headers, "Accept:");
    if (method == "POST") {
      // A POST without a body drops the form content type that libcurl would otherwise set.
      headers = curl_slist_append(headers, body ? "Content-Type: application/json" : "Content-Type:");
    }
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // Keeps libcurl from using signals for its timeouts, which is needed when several threads send
    // at once.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    // A redirect is handed back as the reply with its 3xx status, which fault_of then counts as
    // unreachable.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectMillis);
    // The library's own low-speed check counts the bytes of the request body too, which stretched
    // the wait for an answer to a POST by several seconds; the watch counts only the waiting.
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, on_ready_to_send);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &ex);
    // The progress callback is off by default; without this line the watch would never be asked
    // whether the answer is overdue.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
    curl_easy_setopt(h, CURLOPT_MAXCONNECTS, static_cast<long>(kIdleHandles));
    curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, kIdleSeconds);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    if (method == "POST") {
      // A POST never rides a pooled connection: when the gateway closes one after reading the
      // request, the library would quietly send it again on a new connection, and a publication
      // must never be posted twice. On a connection of its own a failure is final.
      curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(body ? body->size() : 0));
      // libcurl keeps this pointer without copying, so body must live until the transfer ends. The
      // size set above lets the body contain zero bytes. With no body an empty string is given,
      // since a null pointer would make libcurl read from its read callback.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body ? body->data() : "");
    } else {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Status and phase are read before give_back, after which the handle is reset and may belong
    // to another thread.
    const char* phase = code == CURLE_OK ? nullptr : unsent_phase(code, h);
    std::string err = ex.answer_overdue ? "the gateway sent nothing for " +
                                              std::to_string(kAnswerLimit.count()) +
                                              " s while its answer was due"
                      : errbuf[0]         ? errbuf
                                          : curl_easy_strerror(code);
    // libcurl does not copy the header list, so it can be freed only after the transfer.
    curl_slist_free_all(headers);
    agent_->give_back(h);

    if (code == CURLE_OK) {
      return Reply{static_cast<uint16_t>(status),
                   with_retry_after(static_cast<uint16_t>(status), ex.retry_after, std::move(ex.body))};
    }
    // The gateway had begun to answer, so it has the request, and sending it again could carry it
    // out twice.
    if (ex.head_seen) {
      return Err(R2Error::http("the gateway's reply to " + label + " could not be read: " + err));
    }
    // Nothing proves that the request stayed unsent, so this failure is final for a GET as well as
    // a POST.
    if (phase == nullptr) {
      return Err(R2Error::http("the gateway did not answer " + label + ": " + err));
    }
    if (attempt + 1 < kAttempts) {
      // With the jitter the first wait is 200 to 300 ms and the second 600 to 900 ms.
      auto wait = jittered(kDelays[attempt]);
      long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
      retry_note("pelkos-r2: the gateway at " + agent_->host + " failed " + phase + " (" + err +
                 "), before " + label + " was sent; attempt " + std::to_string(attempt + 1) + "/" +
                 std::to_string(kAttempts) + " failed, trying again in " + std::to_string(ms) + " ms");
      std::this_thread::sleep_for(wait);
      continue;
    }
    std::string line = "pelkos-r2: the gateway at " + agent_->host + " failed " + phase + " (" + err +
                       ") on all " + std::to_string(kAttempts) + " attempts at " + label +
                       "; giving up";
    // The final line skips the throttle and is printed each time. It takes over the count of
    // swallowed retry lines, so the next retry_note starts from zero.
    uint64_t swallowed = g_suppressed.exchange(0);
    if (swallowed != 0) {
      line += " (" + std::to_string(swallowed) + " retry line(s) before it were not printed)";
    }
    log_line(line);
    return Err(R2Error::http("the gateway did not answer " + label + ": " + phase + ": " + err));
  }
}

// Moves a 503's Retry-After header into the JSON body, where retry_after can later find it in the
// error text. With a header of 5, {"retry":true} becomes {"retry_after":5,"retry":true}. Another
// status, a value that is not a number or a body that does not begin with "{" leaves the body as
// it was.
std::string with_retry_after(uint16_t status, const std::optional<std::string>& retry_after,
                             std::string body) {
  if (status != 503 || !retry_after) return body;
  auto seconds = parse_u64(trim_white(*retry_after));
  if (!seconds || body.empty() || body.front() != '{') return body;
  std::string field = "{\"retry_after\":" + std::to_string(*seconds);
  std::string_view rest = std::string_view(body).substr(1);
  size_t p = skip_white(rest, 0);
  // An object with no fields must not get the comma, or "{}" would become invalid JSON.
  if (p < rest.size() && rest[p] == '}') return field + "}";
  return field + "," + std::string(rest);
}

// Prints at most about one line a minute and counts the rest. After a line at second 100, calls up
// to 159 are only counted, and the one at 160 prints with their number.
void retry_note(std::string_view line) {
  uint64_t s = raw_seconds_plus_one();
  uint64_t last = g_last_line_at.load(std::memory_order_relaxed);
  if (last != 0 && s < last + 60) {
    g_suppressed.fetch_add(1);
    return;
  }
  g_last_line_at.store(s, std::memory_order_relaxed);
  uint64_t swallowed = g_suppressed.exchange(0);
  std::string text(line);
  if (swallowed != 0) {
    text += " (" + std::to_string(swallowed) + " more like it since the last line were not printed)";
  }
  log_line(text);
}

std::chrono::nanoseconds jittered(std::chrono::nanoseconds d) {
  // Keeping 53 random bits fills a double's precision exactly, so r is evenly spread from 0 up to
  // but not including 1. The result lies between d and one and a half times d.
  double r = static_cast<double>(platform::random_u64() >> 11) * 0x1.0p-53;
  return d + std::chrono::nanoseconds(static_cast<int64_t>(static_cast<double>(d.count()) * r * 0.5));
}

Result<std::string, R2Error> need(std::string_view body, std::string_view key) {
  auto v = string_field(body, key);
  if (!v) {
    return Err(R2Error::protocol("the gateway's reply has no " + std::string(key) + ": " +
                                 std::string(body)));
  }
  return *v;
}

R2Error unexpected(std::string_view method, std::string_view path, const Reply& reply) {
  // Callers pass the path as requested, with its leading slash, while the error text shows it
  // without.
  if (path.starts_with('/')) path.remove_prefix(1);
  return R2Error::status_error(method, path, reply.status, reply.body);
}

bool signed_out(std::string_view text) {
  auto rest = after_marker(text, ": HTTP 401: ");
  // A missing detail compares unequal to the text, so a 401 with another body gives false.
  return rest && string_field(*rest, "detail") == "signed_out";
}

bool revoked(std::string_view text) {
  auto rest = after_marker(text, ": HTTP 401: ");
  return rest && string_field(*rest, "reason") == "revoked";
}

bool retry_503(std::string_view text) {
  auto rest = after_marker(text, ": HTTP 503: ");
  return rest && flag_field(*rest, "retry");
}

// Gives a wait only if the 503 also has its retry flag set. The value is kept within 1 to 60
// seconds: 0 becomes 1 and 300 becomes 60.
std::optional<std::chrono::seconds> retry_after(std::string_view text) {
  if (!retry_503(text)) return std::nullopt;
  // The marker is certain to be there, because retry_503 has just found it; that makes the
  // dereference below valid.
  auto rest = after_marker(text, ": HTTP 503: ");
  auto secs = u64_field(*rest, "retry_after");
  if (!secs) return std::nullopt;
  uint64_t clamped = *secs < 1 ? 1 : *secs > 60 ? 60 : *secs;
  return std::chrono::seconds(clamped);
}

std::optional<std::string> reply_reason(std::string_view text) {
  // This marker stops before the status, and the next search skips over its digits, so any status
  // works. From "r2 POST p: HTTP 422: {"reason":"busy"}" the result is "busy".
  auto rest = after_marker(text, ": HTTP ");
  if (!rest) return std::nullopt;
  auto after = after_marker(*rest, ": ");
  if (!after) return std::nullopt;
  return string_field(*after, "reason");
}

// Sorts an error by what it says about the gateway. No reply, a redirect, 408, 429 and any 5xx
// mean unreachable; 401 and 403 mean denied; another status, such as 404 or 410, is a matter of
// content.
reach::Fault fault_of(const R2Error& e) {
  switch (e.kind) {
    case R2Error::Kind::Http:
      return reach::Fault::Unreachable;
    case R2Error::Kind::Status: {
      uint16_t s = e.status;
      if ((s >= 300 && s <= 399) || s == 408 || s == 429 || (s >= 500 && s <= 599)) {
        return reach::Fault::Unreachable;
      }
      if (s == 401 || s == 403) return reach::Fault::Denied;
      return reach::Fault::Content;
    }
    // The remaining kinds, among them a reply that could not be understood, also count as content
    // faults and not as an outage.
    default:
      return reach::Fault::Content;
  }
}

}  // namespace pelk::gateway
