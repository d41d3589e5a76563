// Credential leases: a drive's object-store credential is leased from the gateway for a short
// time, renewed from its refresh time on, and kept in use while renewal fails until it expires.
// A lease may carry a second, workspace credential (storage layout 2: the main credential only
// reads; everything this machine writes goes under the workspace prefix).
//
// Secrets (the secret key and the session token) stay in memory: they are never logged and appear
// in no error text. An answer other than 201 to the credentials call is reported by its status,
// never with the reply's body.
//
// Thread-safety: a Lease is a plain value. Leases has no lock: one thread at a time uses it (it may
// move between threads). Lease::client builds an independent R2 that may be shared.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "daemon/core/fetch/reach/fault.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/s3/r2.h"

namespace pelk::lease {

using gateway::Gateway;
using gateway::Moment;
using s3::R2Error;

inline constexpr std::string_view kReadOnlyScope = "object-read-only";

struct Lease {
  std::optional<uint64_t> storage_layout;
  std::string access_key_id;
  std::string secret_access_key;
  std::string session_token;
  std::string endpoint;
  std::string bucket;
  std::string prefix;
  std::string scope;
  Moment expires_at;
  Moment refresh_at;
  std::shared_ptr<const Lease> write;  // the workspace credential, when there is one

  struct LayoutFacts {
    std::optional<uint64_t> layout;
    std::string scope;
    std::string prefix;
    std::optional<std::string> write_prefix;
  };
  LayoutFacts layout_facts() const;

  // An R2 for this credential (the key prefix stays the client's default).
  s3::R2 client() const;
};

using LayoutFacts = Lease::LayoutFacts;

// One request for a fresh lease: POST /v1/drives/{drive}/credentials without a body; 201 only.
Result<Lease, R2Error> lease(const Gateway& gw, std::string_view drive);
// The same, its lifetime stamped by `clock` when the answer arrives.
Result<Lease, R2Error> lease(const Gateway& gw, std::string_view drive, const std::function<Moment()>& clock);
// Reads a 201 reply taken at `now`.
Result<Lease, R2Error> lease_reply(uint16_t status, std::string_view path, const std::string& body, Moment now);

// The layout to write with (1 or 2), or the refusal sentence. `pinned` is the layout this machine
// has already seen for the drive.
Result<uint64_t, std::string> check_layout(const LayoutFacts& facts, std::string_view drive,
                                           std::optional<uint64_t> pinned);

struct Stall {
  reach::Fault fault = reach::Fault::Content;
  std::string message;
};

class Leases {
 public:
  // `clock` stamps each answer's lifetime and checks a failed renewal against the expiry.
  explicit Leases(Gateway gateway, std::function<Moment()> clock = Moment::now)
      : gateway_(std::move(gateway)), clock_(std::move(clock)) {}

  // The drive's lease in force at `now`, minting or renewing as needed. The reference is valid
  // until the next call on this Leases.
  Result<const Lease*, R2Error> credential(const std::string& drive, Moment now);
  void forget(const std::string& drive) { leases_.erase(drive); }
  std::optional<Stall> stalled(const std::string& drive) const;
  void note(const std::string& drive, const R2Error& e);

  const Gateway& gateway() const { return gateway_; }

 private:
  Gateway gateway_;
  std::function<Moment()> clock_;
  std::map<std::string, Lease> leases_;
  std::map<std::string, Stall> stalls_;
};

}  // namespace pelk::lease
