/*
 * Sends HTTP requests through libcurl and decides after each failure whether to repeat the
 * request, wait for the network or give up. send and sendOnSession copy the request, set its
 * timeout and hand run a closure for one attempt; liveAttempt turns curl's result into an Answer
 * or a Failed with a code and a sent verdict. run feeds these two values to failedBeforeSending
 * and isOffline to pick its branch, and keeps the call's progress in locals. Calls share the pool
 * of idle curl handles, guarded by its mutex, and the logger.
 */
#include "app/account/gateway_retry.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/account/link_watch.h"
#include "platform/clock.h"
#include "platform/curl/curl_global.h"
#include "platform/desktop/app_log.h"
#include "platform/desktop/network_path.h"
#include "platform/loopback.h"
#include "platform/random.h"

namespace pelk::app::account::GatewayRetry {
namespace {

// Only the log text uses this number. The limit itself is the test quick <= 1 in run, so the two
// must change together.
constexpr int kQuickTries = 3;
constexpr double kAttemptSeconds = 20;

// Idle easy handles keep their connections, so calls to the same gateway reuse one.
class IdleHandles {
 public:
  CURL* take() {
    {
      std::lock_guard<std::mutex> g(lock_);
      if (!idle_.empty()) {
        CURL* h = idle_.back();
        idle_.pop_back();
        return h;
      }
    }
    return curl_easy_init();
  }
  // A handle whose request failed is dropped with its connection.
  void give(CURL* h, bool healthy) {
    if (healthy) {
      // The reset clears options that point at locals of the finished request, such as its body
      // buffer and cancel token, but keeps the open connections.
      curl_easy_reset(h);
      std::lock_guard<std::mutex> g(lock_);
      if (idle_.size() < kKept) {
        idle_.push_back(h);
        return;
      }
    }
    curl_easy_cleanup(h);
  }

 private:
  static constexpr size_t kKept = 8;
  std::mutex lock_;
  std::vector<CURL*> idle_;
};

IdleHandles& idleHandles() {
  static auto* handles = new IdleHandles;  // kept for the life of the process
  return *handles;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Non-zero aborts the transfer: the call's owner cancelled it.
int onProgress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const CancelToken*>(cancel)->cancelled() ? 1 : 0;
}

// Folds curl's codes into the few that the policy tells apart. Whatever lands on kUnknown, an
// aborted transfer included, is neither offline nor failed before sending, so run does not repeat
// it.
int urlCodeOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kCannotFindHost;
    case CURLE_COULDNT_CONNECT:
      return kCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
      return kTimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
      return kSecureConnectionFailed;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return kNetworkConnectionLost;
    case CURLE_URL_MALFORMAT:
      return kBadURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return kUnsupportedURL;
    default:
      return kUnknown;
  }
}

struct Authority {
  std::string host;       // as written, IPv6 in brackets
  std::string authority;  // host and explicit port, for the Host header
};

std::optional<Authority> partsOf(std::string_view url) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<Authority> out;
  std::string text(url);
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* host = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host) {
      Authority parts{host, host};
      char* port = nullptr;
      if (curl_url_get(u, CURLUPART_PORT, &port, 0) == CURLUE_OK && port) parts.authority += std::string(":") + port;
      curl_free(port);
      out = std::move(parts);
    }
    curl_free(host);
  }
  curl_url_cleanup(u);
  return out;
}

AttemptResult failed(int code, std::string description, std::optional<bool> sent) {
  return Err(AttemptError(Failed{TransportError{code, std::move(description)}, sent}));
}

std::string lineCode(const TransportError& e) { return std::to_string(e.code()); }

}  // namespace

std::string describe(const Error& error) {
  if (auto* t = std::get_if<TransportError>(&error)) return t->description;
  if (auto* u = std::get_if<Unsure>(&error)) return "unsure: " + u->error.description;
  if (auto* o = std::get_if<Offline>(&error)) return "offline: " + o->error.description;
  return "cancelled";
}

std::string hostLabel(std::string_view url) {
  platform::curl_global_ready();
  auto parts = partsOf(url);
  if (!parts) return "?";
  std::string host = parts->host;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

AttemptResult liveAttempt(const Request& request, const CancelToken& cancel) {
  platform::curl_global_ready();
  auto parts = partsOf(request.url);
  // Known unsent, yet kBadURL is in neither verdict list, so run returns it at once instead of
  // retrying a URL that cannot work.
  if (!parts) return failed(kBadURL, "URLError -1000: not a URL with a host", false);
  CURL* h = idleHandles().take();
  if (!h) return failed(kUnknown, "URLError -1: libcurl gave no handle", false);

  curl_slist* headers = nullptr;
  auto add = [&](const std::string& line) { headers = curl_slist_append(headers, line.c_str()); };
  add("Host: " + parts->authority);
  // A name without a value removes the header curl would add; with Expect gone, a large body is
  // sent without first waiting for a 100 Continue.
  add("Expect:");
  add("Accept:");
  bool has_type = false;
  for (const auto& [name, value] : request.headers) {
    add(name + ": " + value);
    if (curl_strequal(name.c_str(), "content-type")) has_type = true;
  }
  // A bodiless write would otherwise go with curl's form content type.
  if (!has_type && request.method != "GET") add("Content-Type:");

  std::string body;
  char errors[CURL_ERROR_SIZE] = {0};
  // Rounded to whole milliseconds, 20 s becoming 20000. The lower bound matters because curl reads
  // 0 as no time limit.
  const long timeout_ms = static_cast<long>(std::llround(std::clamp(request.timeout, 0.001, 86400.0) * 1000));
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &cancel);
  // curl leaves the progress callback off by default; without this line a cancellation could not
  // interrupt a running transfer.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  if (request.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.body || request.method != "DELETE") {
    // POST mode serves the other verbs too, since it makes curl send the body, or a Content-Length
    // of 0 when there is none; CUSTOMREQUEST then changes just the verb.
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body ? request.body->size() : 0));
    // curl does not copy this data, so the request must outlive the transfer. The explicit size
    // set above lets a body contain zero bytes, and the empty string stands in for a null pointer,
    // which would make curl ask its read callback for the body.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body ? request.body->data() : "");
    if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  CURLcode code = curl_easy_perform(h);
  curl_slist_free_all(headers);
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    idleHandles().give(h, true);
    return Answer{status, std::move(body)};
  }

  std::optional<bool> sent;
  long size = 0;
  if (curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &size) == CURLE_OK && size >= 0) sent = size > 0;
  idleHandles().give(h, false);

  int url_code = urlCodeOf(code);
  // The path is asked only now: a call that works needs no route, and a loopback host needs none.
  if (!platform::is_loopback_address(parts->host)) {
    // Only the code is replaced, not the verdict: a request known to be sent still counts as sent
    // under -1009. When no path can be read, the code derived from curl stands.
    if (auto path = desktop::readPath(); path && !path->satisfied) url_code = kNotConnectedToInternet;
  }
  std::string description = "URLError " + std::to_string(url_code) + ": " + curl_easy_strerror(code);
  if (errors[0]) description += std::string(" (") + errors + ")";
  return failed(url_code, std::move(description), sent);
}

// A true verdict outweighs the code. The connect, resolve and no-network codes count as unsent
// even when the verdict is unknown; a timeout, a TLS failure or a lost connection can also strike
// after bytes went out, so those need an explicit false. For example, -1001 with an unknown
// verdict gives false.
bool failedBeforeSending(const TransportError& error, std::optional<bool> requestSent) {
  if (requestSent == true) return false;
  if (!error.urlCode) return false;
  switch (*error.urlCode) {
    case kCannotConnectToHost:
    case kCannotFindHost:
    case kDNSLookupFailed:
    case kNotConnectedToInternet:
      return true;
    case kTimedOut:
    case kSecureConnectionFailed:
    case kNetworkConnectionLost:
      return requestSent == false;
    default:
      return false;
  }
}

bool isOffline(const TransportError& error) {
  if (!error.urlCode) return false;
  switch (*error.urlCode) {
    case kNotConnectedToInternet:
    case kNetworkConnectionLost:
    case kTimedOut:
    case kCannotConnectToHost:
    case kCannotFindHost:
    case kDNSLookupFailed:
    case kSecureConnectionFailed:
      return true;
    default:
      return false;
  }
}

// A returned link and an expired wait both give true, because run tries again in either case and
// measures the cap itself.
bool waitForLink(double seconds, const CancelToken& cancel) {
  auto updates = rtnetlinkUpdates();
  return watchForLink(*updates, seconds, cancel, uptime) != LinkWaitEnd::cancelled;
}

void pause(double seconds, const CancelToken& cancel) { cancel.sleepFor(seconds); }

double uptime() { return static_cast<double>(platform::monotonic_nanos()) / 1e9; }

void log(const std::string& line) {
  static const desktop::AppLogger logger = desktop::appLogger("gateway");
  logger.log("%{public}s", line);
}

Link Link::live() { return Link{liveAttempt, 120, uptime, waitForLink}; }

Pieces Pieces::live() {
  return Pieces{pause, GatewayRetry::log, [] {
                  // 53 random bits make a uniform double in [0, 1).
                  return static_cast<double>(platform::random_u64() >> 11) * 0x1.0p-53 * 0.5;
                }};
}

// Each turn of the loop judges the last result and then returns or repeats the operation once. The
// order of the tests matters: cancellation comes before any retry, quick retries before the
// outage, and the possible arrival of a write before any outage wait. With an outlast and unsent
// -1009 failures throughout, the pauses are 0.2 and 0.6 s plus jitter, then 1, 2, 4 and 5 s.
Outcome run(const std::string& label, const std::optional<Outlast>& outlast, const Pieces& pieces,
            const std::function<AttemptResult()>& operation, const CancelToken& cancel) {
  int quick = 0;
  bool outage = false;
  double outage_start = 0;
  int step = 0;
  // Every true told to the notifier is balanced by one false before the call ends.
  auto end = [&](Error error) -> Outcome {
    if (outage) outlast->waiting(false);
    return Err(std::move(error));
  };

  AttemptResult result = operation();
  for (;;) {
    // An answer met here came before any outage, so no waiting(false) is owed; answers after an
    // outage wait are returned at the bottom of the loop.
    if (result.ok()) return std::move(result).value();
    // A cancelled call is not tried again, whatever the attempt failed with (an aborted transfer
    // among them).
    if (cancel.cancelled()) return end(Cancelled{});
    AttemptError error = std::move(result).error();
    auto* failure = std::get_if<Failed>(&error);
    if (!failure) return end(std::get<TransportError>(std::move(error)));
    const TransportError inner = failure->error;
    const std::optional<bool> verdict = failure->requestSent;
    const bool unsent = failedBeforeSending(inner, verdict);

    // Once an outage has begun quick retries stay off, and quick never falls, so a call makes at
    // most two of them.
    if (!outage && quick <= 1 && unsent) {
      const double base = quick == 0 ? 0.2 : 0.6, top = quick == 0 ? 0.3 : 0.9;
      // 1 + u rounds up to 1.5 for the largest draws; the pause stays below its top all the same.
      const double pause_s = std::min(base * (1 + pieces.jitter()), std::nextafter(top, 0.0));
      pieces.log("the gateway at " + label + " failed before the request was sent (URLError " + lineCode(inner) +
                 "); attempt " + std::to_string(quick + 1) + "/" + std::to_string(kQuickTries) +
                 " failed, trying again in " + std::to_string(static_cast<int64_t>(pause_s * 1000)) + " ms");
      if (outlast) {
        // False means cancelled. The sleep in the other branch reports nothing, so there a
        // cancellation is noticed only after the next operation fails.
        if (!outlast->link.wait(pause_s, cancel)) return end(Cancelled{});
      } else {
        pieces.sleep(pause_s, cancel);
      }
      result = operation();
      ++quick;
      continue;
    }

    // Without an outlast the caller gets the bare transport error, also where a lost answer would
    // otherwise be told as Unsure.
    if (!outlast) return Err(Error(inner));

    // An unknown verdict differs from false as well, so it counts as possibly arrived; repeating
    // such a write could carry it out twice.
    if (!unsent && !outlast->rereadable && verdict != false) {
      pieces.log("a write to " + label + " may have arrived and its answer was lost (URLError " + lineCode(inner) +
                 "); not sending it again");
      return end(Unsure{inner});
    }
    if (!isOffline(inner) || !(unsent || outlast->rereadable)) return end(inner);

    const Link& link = outlast->link;
    const double t = link.now();
    double elapsed = 0;
    const std::string cap_s = std::to_string(static_cast<int64_t>(link.cap));
    if (!outage) {
      outlast->waiting(true);
      outage = true;
      pieces.log("the link to " + label + " is down (URLError " + lineCode(inner) + "); waiting up to " + cap_s +
                 " s for it");
      outage_start = t;
    } else {
      elapsed = t - outage_start;
    }
    // The cap is tested before a pause, not during it: at 117 s of 120 another 5 s pause and an
    // attempt still follow.
    if (!(elapsed < link.cap)) {
      pieces.log("the link to " + label + " did not come back within " + cap_s + " s; the call was not sent");
      return end(Offline{inner});
    }
    if (cancel.cancelled()) return end(Cancelled{});
    // Steps 0, 1 and 2 give 1, 2 and 4 s; from step 3 on, 8 and more are cut to 5.
    if (!link.wait(std::min(std::pow(2.0, step), 5.0), cancel)) return end(Cancelled{});
    ++step;
    result = operation();
    if (result.ok()) {
      // This return bypasses end, so the true told earlier is balanced here. A failure goes back
      // to the top, where a write's lost answer, for instance, ends as Unsure.
      outlast->waiting(false);
      pieces.log("the link to " + label + " is back after " +
                 std::to_string(static_cast<int64_t>(link.now() - outage_start)) + " s; the call went through");
      return std::move(result).value();
    }
  }
}

Outcome send(const Request& request, const Link& link, const std::optional<Outlast>& outlast,
             const CancelToken& cancel) {
  Request copy = request;
  copy.timeout = kAttemptSeconds;
  return run(hostLabel(copy.url), outlast, Pieces::live(), [&] { return link.attempt(copy, cancel); }, cancel);
}

Outcome sendOnSession(const Request& request, const CancelToken& cancel) {
  Request copy = request;
  copy.timeout = kAttemptSeconds;
  return run(hostLabel(copy.url), std::nullopt, Pieces::live(), [&] { return liveAttempt(copy, cancel); }, cancel);
}

}  // namespace pelk::app::account::GatewayRetry
