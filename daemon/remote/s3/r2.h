// R2: the daemon's client of the S3-compatible object store, one value per credential and bucket.
// Requests are signed path-style HTTP/1.1 requests sent on the calling thread; answers are judged
// by R2::expect; operations that may be repeated make at most 3 attempts (sleeping 2 s, then 4 s)
// and repeat only transport failures and statuses 300-399, 408, 429 and 500-599.
//
// Thread-safety: an R2 is built once, its prefix and session token settled, and then shared
// read-only between threads; only the liveness clock (heard) changes, behind its own mutex. Copies
// share the connection pool and the liveness clock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daemon/remote/s3/http_agent.h"
#include "daemon/remote/s3/pacer.h"
#include "daemon/remote/s3/r2_error.h"
#include "daemon/remote/sigv4/sigv4.h"
#include "platform/io_error.h"
#include "platform/result.h"

namespace pelk::s3 {

using Bytes = std::vector<uint8_t>;

// The timing of one request. A ranged GET fills every field it can measure; a write fills only
// bytes (sent) and total.
struct Timed {
  std::optional<std::chrono::nanoseconds> resolve_time;
  std::optional<std::chrono::nanoseconds> connect_time;  // absent when a pooled connection was reused
  std::optional<std::chrono::nanoseconds> ttfb;
  uint64_t bytes = 0;
  std::chrono::nanoseconds total{0};
};

struct Object {
  Bytes bytes;
  std::string etag;  // exactly as sent, quotes included; empty when absent or not printable
};

struct Ranged {
  Bytes bytes;
  Timed timed;
};

// A header added to a PUT so that it happens only while the condition holds.
struct Condition {
  std::string name;   // "if-match" or "if-none-match"
  std::string value;  // an entity tag, or "*"
};

struct Listed {
  std::string key;
  uint64_t size = 0;
  bool operator==(const Listed&) const = default;
};

// One measurement of the connect prober.
struct ConnectSample {
  enum class Kind { Connected, NoAnswer, NotReady };
  Kind kind = Kind::NotReady;
  std::chrono::nanoseconds connect_time{0};
  std::optional<std::string> local_ip;  // this machine's end of the connection, without port
};

class ConnectProber;

// Where a request goes and what it expects back; the operations fill one per attempt.
struct Call {
  std::string method;
  std::string path;             // unencoded: "/" + bucket, or "/" + bucket + "/" + key
  std::string query;            // canonical (sorted, encoded) query, or empty
  std::optional<std::string> range;
  std::vector<std::pair<std::string, std::string>> extra_headers;  // sent, not signed
  std::span<const uint8_t> body;
  Pacer* pacer = nullptr;
  Limits limits;
  std::string_view label;
  std::string key;              // for messages
  std::vector<uint16_t> expected;
  uint64_t body_cap = UINT64_MAX;  // most body bytes kept from an expected answer
  size_t body_reserve = 0;         // room made for an expected body (a ranged read knows its length)
  // Checked on an expected answer's head before its body is read; an error stops the exchange.
  std::function<std::optional<R2Error>(const HttpHead&)> check_head;
};

class R2 {
 public:
  // A client for one bucket under a permanent credential: prefix "payloads", the ranged-GET head
  // bound from PELKOS_NO_BLOCK_BOUND, the liveness clock set to now. `clock` is what the limits of
  // each request are measured on.
  R2(std::string endpoint, std::string bucket, std::string access_key_id, std::string secret_access_key,
     platform::NanosClock clock = platform::monotonic_nanos);

  using Lookup = std::function<std::optional<std::string>(std::string_view name)>;
  // The static configuration from the process environment.
  static Result<R2, R2Error> from_env();
  // The same from any settings lookup (the launch environment, then the config file, ...).
  static Result<R2, R2Error> from_settings(const Lookup& setting);

  // Whether the endpoint names this machine's loopback interface, so that requests go over plain
  // http; the one rule of platform/loopback.h.
  static bool is_loopback(std::string_view endpoint);
  // The client with its key prefix replaced (leading and trailing "/" removed).
  static R2 with_prefix(R2 client, std::string_view prefix);

  const std::string& endpoint() const { return endpoint_; }
  const std::string& bucket() const { return bucket_; }
  const std::string& prefix() const { return prefix_; }
  const sigv4::Creds& creds() const { return creds_; }
  Millis block_bound() const { return block_bound_; }
  // Settles the session token; only before the client is shared.
  void set_session_token(std::optional<std::string> token) { creds_.session_token = std::move(token); }

  // Liveness: heard() marks an answer; silent_for() is the time since the last one.
  void heard() const;
  std::chrono::nanoseconds silent_for() const;
  void carry_heard_from(const R2& other);

  // True for a non-loopback endpoint whose credential has no session token (or only white space).
  bool is_permanent_cloud_key() const;

  // Reads.
  Result<Object, R2Error> get(std::string_view key, uint64_t largest) const;
  Result<Ranged, R2Error> get_range_once(std::string_view key, uint64_t offset, uint32_t length) const;
  Result<Ranged, R2Error> get_range(std::string_view key, uint64_t offset, uint32_t length) const;
  Result<std::optional<uint64_t>, R2Error> head_len(std::string_view key) const;

  // Writes. put_with never retries; put_payload names the object by the BLAKE3 hash of its bytes
  // under the prefix and retries; delete_object counts a missing object as deleted.
  Result<Timed, R2Error> put_with(std::string_view key, std::span<const uint8_t> body, Millis send_limit,
                                  const std::optional<Condition>& condition, Pacer* pacer) const;
  Result<std::pair<std::string, Timed>, R2Error> put_payload(std::span<const uint8_t> payload,
                                                             Pacer* pacer) const;
  Result<void, R2Error> delete_object(std::string_view key) const;

  // Every (key, size) under the prefix, page after page, in the store's order.
  Result<std::vector<Listed>, R2Error> list(std::string_view prefix) const;

  // Probes: a signed one-byte read of the probe object (its absence is the expected answer), an
  // unsigned HEAD of the endpoint's root, and a prober of plain TCP connects.
  Result<void, R2Error> probe_signed(Millis limit) const;
  Result<void, R2Error> probe(Millis limit) const;
  static Result<ConnectProber, std::string> connect_probe(const R2& client);

  // Judges one answer: a failed send is Http; any answer marks the store heard; an HTML page is
  // Http; an expected status passes with its body; any other is Status with a redacted excerpt.
  Result<HttpExchange, R2Error> expect(HttpExchange outcome, std::string_view label, std::string_view key,
                                       std::span<const uint16_t> expected) const;

  // Signs and sends one request and judges it with expect.
  Result<HttpExchange, R2Error> call(const Call& c) const;

  // "/" + bucket + "/" + key.
  std::string object_path(std::string_view key) const;
  // Removes the canonical request, the string to sign and this client's secret and token from a
  // text that came from the store.
  std::string redact(std::string_view text) const;

 private:
  struct Heard {
    mutable std::mutex mu;
    int64_t at = 0;  // monotonic nanoseconds; guarded by mu
  };

  std::string scheme() const;

  std::string endpoint_;
  std::string bucket_;
  sigv4::Creds creds_;
  std::string prefix_ = "payloads";
  Millis block_bound_{4000};
  std::shared_ptr<HttpAgent> agent_;
  std::shared_ptr<Heard> heard_;
};

// Runs attempt up to 3 times while its failure is transient, writing
// "pelkos-r2: {label} {key} failed on attempt {n}/3, retrying: {error}" and sleeping 2^n seconds
// between attempts; answers the last outcome.
void log_retry(std::string_view label, std::string_view key, int attempt, const R2Error& e);
void sleep_before_retry(int attempt);

template <class Attempt>
auto retrying(std::string_view label, std::string_view key, const Attempt& attempt) -> decltype(attempt()) {
  for (int n = 1;; ++n) {
    auto r = attempt();
    if (r.ok() || n >= 3 || !r.error().is_transient()) return r;
    log_retry(label, key, n, r.error());
    sleep_before_retry(n);
  }
}

// A request of a multipart upload, run by a runner on the client it chooses.
using StoreRequest = std::function<Result<void, R2Error>(const R2&)>;
using Runner = std::function<Result<void, R2Error>(const StoreRequest&)>;
// The runner for a plain client: applies the request to it.
Runner plain_runner(const R2& client);

// Uploads body as parts of 32 MiB (the last holds the rest), completing the upload, or aborting it
// once after a final failure of a part or of the completion and answering that failure.
Result<void, R2Error> put_multipart(std::string_view key, std::span<const uint8_t> body, const Runner& run);

// A store write: one PUT under the retry policy up to 64 MiB, parts above.
Result<void, R2Error> put_object(std::string_view key, std::span<const uint8_t> body, const Runner& run);

// Store bodies longer than this are written in parts; payload uploads never are.
inline constexpr uint64_t kMultipartAbove = 67'108'864;
inline constexpr uint64_t kPartSize = 33'554'432;

// The send limit of a store write: 60 s plus 1 s per 250,000 bytes.
Millis send_limit_for(uint64_t length);

// The text between the first "<name>" and the first "</name>" after it.
std::optional<std::string_view> element(std::string_view text, std::string_view name);
// XML entities decoded: &lt; &gt; &quot; &apos; &#39; and, last, &amp;.
std::string unescape(std::string_view text);

// Host-and-port text to socket addresses: first as given, then the host with port 443.
struct SocketAddress {
  uint8_t storage[128] = {};
  uint32_t length = 0;
};
IoResult<std::vector<SocketAddress>> resolve(const std::string& host);

class ConnectProber {
 public:
  using Resolver = std::function<IoResult<std::vector<SocketAddress>>(const std::string&)>;
  // Monotonic nanoseconds; the staleness of the addresses, the spacing of refreshes and the
  // probe's one-second budget read it.
  using Now = std::function<int64_t()>;
  ConnectProber(std::string host, Resolver resolver, Now now = {});

  // Never blocks for more than about a second; never resolves on the calling thread. When no
  // refresh thread can start, the prober logs why, keeps the addresses it has and starts another
  // refresh at the next stale check 5 s on.
  ConnectSample operator()() const;

 private:
  struct Addrs {
    std::string host;
    Resolver resolver;
    Now now;
    std::mutex mu;  // "probe addresses"
    std::vector<SocketAddress> addresses;              // guarded by mu; latest success first
    std::optional<int64_t> resolved_at;                // guarded by mu; monotonic nanoseconds
    std::optional<int64_t> refresh_started;            // guarded by mu
    std::atomic<bool> resolving{false};
  };
  std::shared_ptr<Addrs> addrs_;
};

}  // namespace pelk::s3
