// The one retry policy of every gateway request of the application. It tells apart a request that
// certainly never left this machine (sent again at once, at most three tries in all), one whose
// answer may have been lost (a write is never sent again), and one that failed because the network
// is down (worth waiting for the link, with pauses of 1, 2, 4 and then 5 s, until `cap` seconds
// after the call first found the link down). Nothing is kept from one call to the next.
//
// An attempt is one libcurl request with a 20-second timeout (whatever the sender built it with).
// Its failures carry the URL error codes below and whether the request was sent (true, false or
// unknown). Every answer is a success of the attempt, whatever its HTTP status.
//
// Thread-safety: every operation here blocks its calling thread, so it runs on a worker thread,
// never on the GUI thread. Calls share nothing but the idle connection handles of the live attempt
// (behind a lock) and the "gateway" logger. The `waiting` notifier is called on the calling thread;
// a notifier that changes what the GUI shows posts itself there (the senders do).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/account/cancel_token.h"
#include "platform/result.h"

namespace pelk::app::account::GatewayRetry {

// Transport failure codes. Their numbers are the ones the gateway log lines and the app's notes
// have always carried, so they are kept as they are.
enum URLErrorCode : int {
  kUnknown = -1,
  kBadURL = -1000,
  kTimedOut = -1001,
  kUnsupportedURL = -1002,
  kCannotFindHost = -1003,
  kCannotConnectToHost = -1004,
  kNetworkConnectionLost = -1005,
  kDNSLookupFailed = -1006,
  kNotConnectedToInternet = -1009,
  kSecureConnectionFailed = -1200,
};

// A prepared request: the whole URL, the method, the header lines (name, value) and the body.
struct Request {
  std::string url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  double timeout = 60;  // seconds; send and sendOnSession replace it with 20
  bool operator==(const Request&) const = default;
};

// An answer: the HTTP status (0 when the response was not an HTTP response) and the body.
struct Answer {
  long status = 0;
  std::string body;
  bool operator==(const Answer&) const = default;
};

// The transport's error: a URL error with its code, or another error (no code; logged as 0).
struct TransportError {
  std::optional<int> urlCode;
  std::string description;
  int code() const { return urlCode.value_or(0); }
  bool operator==(const TransportError&) const = default;
};

// One attempt failed; only attempts produce it and run unwraps it, so no caller of send sees it.
struct Failed {
  TransportError error;
  std::optional<bool> requestSent;
  bool operator==(const Failed&) const = default;
};
// A write may have reached the gateway and its answer was lost; it was not sent again.
struct Unsure {
  TransportError error;
  bool operator==(const Unsure&) const = default;
};
// The link did not come back within the cap; the call was given up.
struct Offline {
  TransportError error;
  bool operator==(const Offline&) const = default;
};
// The call's owner cancelled it: while it paused, waited for the link or was being sent.
struct Cancelled {
  bool operator==(const Cancelled&) const = default;
};

// What an attempt fails with: Failed as a rule; any other error is passed on unchanged.
using AttemptError = std::variant<Failed, TransportError>;
using AttemptResult = Result<Answer, AttemptError>;
// What a caller of send receives in place of an answer.
using Error = std::variant<TransportError, Unsure, Offline, Cancelled>;
using Outcome = Result<Answer, Error>;

// A short rendering for log lines: the transport's description, "unsure: …", "offline: …",
// "cancelled".
std::string describe(const Error& error);

// How attempts are sent and how the call waits for the network link.
struct Link {
  // One attempt, given the call's token: an attempt that can stop part-way ends once it is
  // cancelled (the call then ends as Cancelled).
  std::function<AttemptResult(const Request&, const CancelToken&)> attempt;
  double cap = 120;  // seconds, counted from the first time this call found the link down
  std::function<double()> now;  // seconds on a monotonic clock
  // Pauses up to `seconds`, ending sooner when the link comes back; false when cancelled.
  std::function<bool(double seconds, const CancelToken&)> wait;

  // liveAttempt, 120 s, uptime, waitForLink.
  static Link live();
};

// Passed by a caller that wants the call to outlast a network outage.
struct Outlast {
  Link link;
  bool rereadable = false;  // the request may be sent again though it may have arrived (reads)
  // True when the call starts waiting for the link, false when that wait ends, on every path.
  std::function<void(bool)> waiting;
};

// What the policy is run with besides the outlast: the sleep between quick retries without an
// outlast, where lines go, and the random part of the quick pauses (a value in [0, 0.5)).
struct Pieces {
  std::function<void(double seconds, const CancelToken&)> sleep;
  std::function<void(const std::string& line)> log;
  std::function<double()> jitter;
  // pause, log and a uniform draw from the kernel's generator.
  static Pieces live();
};

// Sends a copy of the request with a 20-second timeout under the policy, labelled with the URL's
// host ("?" when it has none), each attempt through the link's attempt.
Outcome send(const Request& request, const Link& link, const std::optional<Outlast>& outlast,
             const CancelToken& cancel = CancelToken());
// The same without an outlast, each attempt through liveAttempt.
Outcome sendOnSession(const Request& request, const CancelToken& cancel = CancelToken());
// The policy itself.
Outcome run(const std::string& label, const std::optional<Outlast>& outlast, const Pieces& pieces,
            const std::function<AttemptResult()>& operation, const CancelToken& cancel);

// One libcurl request. Failures are mapped: resolve -1003, connect -1004, timeout -1001, TLS
// -1200, send, receive or an empty reply -1005; any failure while the path is down (read only
// now, after the failure, and only for a host that is not loopback) -1009. Sent is the request
// size libcurl reports: more than 0 true, 0 false, unreadable unknown. A cancellation aborts the
// transfer within about a second (libcurl asks its progress callback at least that often).
AttemptResult liveAttempt(const Request& request, const CancelToken& cancel = CancelToken());

bool failedBeforeSending(const TransportError& error, std::optional<bool> requestSent);
bool isOffline(const TransportError& error);

// Waits on rtnetlink for the link to come back (down, then up), at most `seconds`; false only
// when cancelled.
bool waitForLink(double seconds, const CancelToken& cancel);
// Sleeps; a cancellation ends it early and is not reported.
void pause(double seconds, const CancelToken& cancel);
// Seconds on the monotonic clock.
double uptime();
// Writes the line at the default level on the "gateway" logger.
void log(const std::string& line);

// The host of a URL ("[::1]" without its brackets), or "?" when it has none.
std::string hostLabel(std::string_view url);

}  // namespace pelk::app::account::GatewayRetry
