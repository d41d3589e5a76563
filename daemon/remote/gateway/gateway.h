// Gateway: the daemon's client of the control-plane service. Every call is a GET or a POST on a
// path under "/v1/drives/" carrying the session token as a bearer token, with a JSON body written by
// hand and a JSON reply read by hand (json.h). A request is sent at most three times, and again
// only when the earlier attempt provably never left this machine (name resolution or connecting
// failed); anything that may have reached the gateway is never resent, so a publication is never
// posted twice.
//
// Thread-safety: any number of threads may use one Gateway at once; its connection pool is
// guarded inside. A Gateway may be moved between threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/fetch/reach/fault.h"
#include "daemon/remote/s3/r2_error.h"
#include "platform/clock.h"
#include "platform/result.h"

namespace pelk::gateway {

using s3::R2Error;

// What the gateway answered, whatever the status.
struct Reply {
  uint16_t status = 0;
  std::string body;
};

// A monotonic instant that keeps counting while the machine sleeps (CLOCK_BOOTTIME), used for
// credential lifetimes: a lease that ran out during a suspend is seen as run out on wake.
struct Moment {
  uint64_t secs = 0;
  uint32_t nanos = 0;

  static Moment now();
  // This instant plus whole seconds; nothing when the sum leaves the clock's range.
  std::optional<Moment> plus_seconds(uint64_t seconds) const;
  Moment plus(std::chrono::nanoseconds d) const;
  // later - earlier, or zero when later is not after earlier.
  static std::chrono::nanoseconds saturating_duration_since(Moment later, Moment earlier);

  auto operator<=>(const Moment&) const = default;
};

class Gateway {
 public:
  // Nanoseconds on a monotonic clock: what the 20 s limit on the gateway's answer is measured
  // on. Tests pass a clock of their own to reach the limit without waiting for it.
  using Clock = std::function<int64_t()>;

  // The base must be https, or http to a loopback address (for tests); the token must not be
  // empty. Fails with Config.
  static Result<Gateway, R2Error> create(std::string_view base, std::string_view token,
                                         Clock clock = platform::monotonic_nanos);

  Gateway(Gateway&&) noexcept;
  Gateway& operator=(Gateway&&) noexcept;
  ~Gateway();

  Result<Reply, R2Error> get(std::string_view path) const;
  // Without a body, sends "content-length: 0"; with one, "content-type: application/json".
  Result<Reply, R2Error> post(std::string_view path, const std::optional<std::string>& body) const;

  const std::string& base() const;

  struct Agent;

 private:
  explicit Gateway(std::unique_ptr<Agent> agent);
  Result<Reply, R2Error> send(std::string_view method, std::string_view path,
                              const std::optional<std::string>& body) const;
  std::unique_ptr<Agent> agent_;
};

// The body to keep: a 503 with a numeric Retry-After gets it as the first field "retry_after".
std::string with_retry_after(uint16_t status, const std::optional<std::string>& retry_after,
                             std::string body);

// Prints a retry line, at most one per minute for the whole process; the next printed line says
// how many were swallowed.
void retry_note(std::string_view line);

// d stretched by a random factor in [1, 1.5).
std::chrono::nanoseconds jittered(std::chrono::nanoseconds d);

// The key's string value, or Protocol "the gateway's reply has no {key}: {body}".
Result<std::string, R2Error> need(std::string_view body, std::string_view key);

// The answer of an endpoint to a status it does not accept: Status with the path without its
// leading "/" as the key and the whole reply as the excerpt.
R2Error unexpected(std::string_view method, std::string_view path, const Reply& reply);

// Tests on an error's display text.
bool signed_out(std::string_view text);
bool revoked(std::string_view text);
bool retry_503(std::string_view text);
std::optional<std::chrono::seconds> retry_after(std::string_view text);
std::optional<std::string> reply_reason(std::string_view text);

// The kind of a gateway failure: no answer and throttling or server trouble are Unreachable,
// 401 and 403 Denied, anything else Content.
reach::Fault fault_of(const R2Error& e);

}  // namespace pelk::gateway
