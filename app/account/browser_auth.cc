/*
 * Builds and reads the messages of a PKCE sign-in through the browser, from the configuration to
 * the identity. readConfig gives the client id and page address, newAttempt the random values, and
 * signInPageURL joins them into the address to open. CallbackGate::begin must be given that same
 * attempt before the answer arrives, because receive compares the answer's state with it.
 * codeExchangeCall then pairs the returned code with the attempt's verifier, and readIdentity
 * reads the reply. Sending the calls and opening the browser are left to the caller, and failures
 * come back as SignInError values.
 */
#include "app/account/browser_auth.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/account/curve25519.h"
#include "app/account/reply_readers.h"
#include "platform/crypto.h"
#include "platform/loopback.h"
#include "platform/random.h"

namespace pelk::app::account {
namespace {

using SIE = SignInError;

SIE malformed(std::string what) { return SIE{SIE::Malformed{std::move(what)}}; }
SIE bare(SIE::Bare b) { return SIE{b}; }

std::string lowered(std::string_view text) {
  std::string out(text);
  // Taking each char as unsigned keeps bytes above 0x7F from reaching tolower as negative values,
  // for which it is undefined.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The reason of a refused exchange, except that a body carrying a sign-in token or a web session
// (a success answered with the wrong status) is never quoted: those must not reach an error text.
std::string exchangeReason(std::string_view body) {
  if (!jsonString("error", body) && (jsonString("token", body) || jsonString("web_session", body))) {
    return reasonText("");
  }
  return reasonText(body);
}

constexpr std::string_view kNothingWaiting = "no sign-in is waiting (cancelled, timed out, or already answered)";
constexpr std::string_view kTimedOut = "the sign-in it answers had timed out";
constexpr std::string_view kOtherState = "its state is not this device's sign-in";

}  // namespace

std::string urlBase64(std::span<const uint8_t> bytes) {
  std::string text = base64(bytes);
  std::replace(text.begin(), text.end(), '+', '-');
  std::replace(text.begin(), text.end(), '/', '_');
  // The padding can go because the length already tells how many bytes the last group holds: 32
  // bytes encode to 44 characters ending in one "=", which leaves 43.
  text.erase(std::remove(text.begin(), text.end(), '='), text.end());
  return text;
}

std::string randomURLToken(size_t count) {
  std::vector<uint8_t> bytes(count);
  // A count of 0 skips the source, since an empty vector may have a null data(), and gives "".
  if (count > 0) platform::random_bytes(bytes.data(), bytes.size());
  return urlBase64(bytes);
}

// The hash covers the verifier's characters, not the random bytes behind them, because the text is
// what the exchange later sends.
std::string pkceChallenge(std::string_view verifier) { return urlBase64(platform::sha256(platform::as_bytes(verifier))); }

bool isSignInCallback(std::string_view url) {
  const auto parts = UrlParts::parse(url);
  if (!parts || !parts->scheme) return false;
  const auto host = parts->host();
  if (!host) return false;
  return lowered(*parts->scheme) == "pelkdrive" && lowered(*host) == "auth" && parts->path == "/callback";
}

std::optional<std::string> queryValue(std::string_view name, const std::vector<QueryItem>& items) {
  for (const QueryItem& item : items) {
    // The first match ends the search even without a value, so "a&a=2" gives nothing for "a"
    // rather than "2".
    if (item.name == name) return item.value;
  }
  return std::nullopt;
}

Result<std::string, SignInError> parseCallback(std::string_view url, std::string_view expectedState) {
  const SIE mismatch = bare(SIE::Bare::callbackMismatch);
  const auto parts = UrlParts::parse(url);
  if (!parts || parts->scheme != "pelkdrive") return Err(mismatch);
  const auto items = parts->queryItems();
  if (!items) return Err(mismatch);
  // An error is read before the state and the code; receive has already matched the state by the
  // time it calls this.
  if (const auto error = queryValue("error", *items)) {
    if (*error == "access_denied") return Err(bare(SIE::Bare::cancelled));
    return Err(SIE{SIE::Refused{queryValue("error_description", *items).value_or(*error)}});
  }
  const auto state = queryValue("state", *items);
  if (!state || *state != expectedState) return Err(mismatch);
  auto code = queryValue("code", *items);
  if (!code || code->empty()) return Err(mismatch);
  return std::move(*code);
}

std::string requestAccessURL(std::string_view gateway, const std::optional<std::string>& email) {
  auto parts = UrlParts::parse(gateway);
  // There is no error to return here, so a gateway that does not parse is joined as plain text,
  // with one "/" between, and the email is left out.
  if (!parts) {
    std::string text(gateway);
    return (text.ends_with('/') ? text : text + "/") + "request-access";
  }
  parts->appendPathComponent("request-access");
  // The listed characters would end or split the value, or be read as a space by form decoders in
  // the case of "+", so "a&b" is sent as "a%26b".
  if (email && !email->empty()) parts->query = "email=" + percentEncodedForQuery(*email, "+&=#");
  return parts->text();
}

namespace BrowserAuth {

void CallbackGate::begin(Attempt attempt, Date now) { pending = std::make_pair(std::move(attempt), now + kBrowserWait); }

// The order of the checks matters: other URLs are ignored before the attempt is looked at, and a
// wrong state leaves the attempt pending, so a stray callback cannot use up the answer still to
// come.
Callback CallbackGate::receive(std::string_view url, Date now) {
  if (!isSignInCallback(url)) return {Callback::Ignored{}};
  if (!pending) return {Callback::Rejected{std::string(kNothingWaiting)}};
  if (pending->second <= now) {
    pending.reset();
    return {Callback::Rejected{std::string(kTimedOut)}};
  }
  const auto parts = UrlParts::parse(url);
  const auto items = parts ? parts->queryItems() : std::nullopt;
  const auto state = items ? queryValue("state", *items) : std::nullopt;
  if (!state || *state != pending->first.state) return {Callback::Rejected{std::string(kOtherState)}};
  // The state is copied because reset destroys the attempt that holds it. Resetting before parsing
  // means that an answer carrying an error or no code ends the attempt too.
  const std::string expected = pending->first.state;
  pending.reset();
  return {Callback::Answer{parseCallback(url, expected)}};
}

const ControlPlane::Call& configCall() {
  static const ControlPlane::Call call{"GET", "/v1/auth/config", {}};
  return call;
}

Result<Config, SignInError> readConfig(int status, std::string_view body) {
  // The status decides before the body is read, so a 503 means not configured even with a complete
  // configuration in it.
  if (status == 503) return Err(bare(SIE::Bare::notConfigured));
  const SIE unread = malformed("which sign-in page to open");
  if (status != 200) return Err(unread);
  auto clientID = jsonString("client_id", body);
  if (!clientID || clientID->empty()) return Err(unread);
  auto authorize = jsonString("authorize_url", body);
  if (!authorize) return Err(unread);
  const auto parts = UrlParts::parse(*authorize);
  // A gateway on this machine (a stand-in on loopback) may serve its page over plain http, by the
  // same rule the gateway client itself follows; anywhere else the page is https.
  const bool loopback = parts && parts->scheme == "http" && parts->authority &&
                        platform::is_loopback_address(*parts->authority);
  if (!parts || (parts->scheme != "https" && !loopback)) return Err(unread);
  return Config{std::move(*clientID), std::move(*authorize)};
}

Attempt newAttempt() {
  Attempt attempt;
  // The verifier must exist before the challenge is hashed from it. Its 32 bytes become 43
  // characters, the shortest verifier PKCE allows.
  attempt.verifier = randomURLToken(32);
  attempt.challenge = pkceChallenge(attempt.verifier);
  attempt.state = randomURLToken(16);
  return attempt;
}

Result<std::string, SignInError> signInPageURL(const Config& config, const Attempt& attempt, std::string_view gateway,
                                               const std::optional<std::string>& loginHint) {
  const SIE unmade = malformed("a sign-in page");
  auto page = UrlParts::parse(config.authorizeURL);
  auto redirect = UrlParts::parse(gateway);
  if (!page || !redirect) return Err(unmade);
  redirect->appendPathComponent("auth/return");
  std::vector<QueryItem> items = {
      {"client_id", config.clientID},
      {"redirect_uri", redirect->text()},
      {"response_type", "code"},
      {"provider", "hosted"},
      {"code_challenge", attempt.challenge},
      {"code_challenge_method", "S256"},
      {"state", attempt.state},
      {"max_age", "0"},
  };
  if (loginHint && !loginHint->empty()) items.push_back({"login_hint", *loginHint});
  // This replaces any query the configured address had, while its fragment stays.
  page->setQueryItems(items);
  return page->text();
}

ControlPlane::Call codeExchangeCall(std::string_view code, std::string_view verifier) {
  return {"POST", "/v1/auth/exchange", {{"code", std::string(code)}, {"code_verifier", std::string(verifier)}}};
}

Result<Identity, SignInError> readIdentity(int status, std::string_view body) {
  if (status == 201) {
    auto token = jsonString("token", body);
    auto identityID = jsonString("identity_id", body);
    auto email = jsonString("email", body);
    if (!token || !identityID || !email) return Err(malformed("who signed in"));
    return Identity{std::move(*token), std::move(*identityID), std::move(*email), jsonString("web_session", body)};
  }
  if (status == 403) {
    // The email may be missing from a "not_invited" reply and is then passed on as nothing; any
    // other 403, even with an empty body, counts as an unverified email.
    if (jsonString("reason", body) == "not_invited") return Err(SIE{SIE::NotInvited{jsonString("email", body)}});
    return Err(bare(SIE::Bare::emailNotVerified));
  }
  if (status == 503) return Err(SIE{SIE::Unavailable{exchangeReason(body)}});
  return Err(SIE{SIE::Refused{exchangeReason(body)}});
}

}  // namespace BrowserAuth

}  // namespace pelk::app::account
