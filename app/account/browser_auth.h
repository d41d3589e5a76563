// The browser leg of a sign-in: the gateway's sign-in configuration, one attempt (a PKCE S256
// verifier and challenge, and a state), the provider's sign-in page address, the gate that holds
// the attempt while the browser is open and checks the answer that comes back on the
// "pelkdrive://" scheme, the code exchange and its reading into an identity, and the address of
// the gateway's request-access form.
//
// Nothing here logs. The gate's reasons are for the log only; no reason, error or URL built here
// carries the verifier (the state and the challenge travel in the browser's address, which is
// their purpose).
//
// Thread-safety: the readers and builders are pure and may run anywhere. A CallbackGate is a plain
// value: its owner (the account model, on the GUI thread) gives it exclusive access, so a callback
// and the sign-in timer cannot both answer one attempt.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/account/control_plane_call.h"
#include "app/account/sign_in_error.h"
#include "app/account/url_parts.h"
#include "platform/result.h"

namespace pelk::app::account {

namespace BrowserAuth {

// Dates are the caller's: the gate never reads a clock.
using Date = std::chrono::system_clock::time_point;

// How long an attempt waits for the browser.
inline constexpr std::chrono::seconds kBrowserWait{600};

struct Config {
  std::string clientID;      // never empty
  std::string authorizeURL;  // scheme "https" (or "http" to a loopback address)
  bool operator==(const Config&) const = default;
};

// One opening of the browser; never reused. All three are URL-safe base 64 without "=".
struct Attempt {
  std::string verifier;   // 43 characters
  std::string challenge;  // 43 characters
  std::string state;      // 22 characters
  bool operator==(const Attempt&) const = default;
};

// What offering a URL to the gate came to.
struct Callback {
  struct Rejected {
    std::string reason;  // for the log only
    bool operator==(const Rejected&) const = default;
  };
  struct Answer {
    Result<std::string, SignInError> code = Err(SignInError{SignInError::Bare::callbackMismatch});
    bool operator==(const Answer& o) const {
      if (code.ok() != o.code.ok()) return false;
      return code.ok() ? *code == *o.code : code.error() == o.code.error();
    }
  };
  struct Ignored {
    bool operator==(const Ignored&) const = default;
  };
  std::variant<Rejected, Answer, Ignored> value;
  bool operator==(const Callback&) const = default;
};

struct CallbackGate {
  std::optional<std::pair<Attempt, Date>> pending;

  // The attempt becomes the pending one (replacing any), its deadline 600 seconds after now.
  void begin(Attempt attempt, Date now);
  // Checks a URL that reached the application against the pending attempt.
  Callback receive(std::string_view url, Date now);
};

struct Identity {
  std::string token;  // the person's sign-in token
  std::string identityID;
  std::string email;
  std::optional<std::string> webSession;
  bool operator==(const Identity&) const = default;
};

// GET "/v1/auth/config", no body.
const ControlPlane::Call& configCall();
Result<Config, SignInError> readConfig(int status, std::string_view body);

// A new attempt from the system's random source (which aborts the process rather than hand out
// weak bytes).
Attempt newAttempt();

// The provider's sign-in page for this attempt; the login hint is left out when empty.
Result<std::string, SignInError> signInPageURL(const Config& config, const Attempt& attempt, std::string_view gateway,
                                               const std::optional<std::string>& loginHint);

// POST "/v1/auth/exchange" with the code and the attempt's verifier.
ControlPlane::Call codeExchangeCall(std::string_view code, std::string_view verifier);
Result<Identity, SignInError> readIdentity(int status, std::string_view body);

}  // namespace BrowserAuth

// Standard base 64 with "+" and "/" turned into "-" and "_" and no "=".
std::string urlBase64(std::span<const uint8_t> bytes);
// That many bytes from the system's random source, as urlBase64.
std::string randomURLToken(size_t count);
// The S256 challenge: urlBase64 of the SHA-256 of the verifier's UTF-8.
std::string pkceChallenge(std::string_view verifier);

// Scheme "pelkdrive" and host "auth" (both in any case) with the path "/callback" exactly.
bool isSignInCallback(std::string_view url);
// The authorization code the callback carries for the expected state.
Result<std::string, SignInError> parseCallback(std::string_view url, std::string_view expectedState);
// The value of the first item with that name; nothing when there is none or it has no value.
std::optional<std::string> queryValue(std::string_view name, const std::vector<QueryItem>& items);

// The gateway's request-access form, with the email in its query when one is given.
std::string requestAccessURL(std::string_view gateway, const std::optional<std::string>& email);

}  // namespace pelk::app::account
