/*
 * Turns a safeguard's kind, action and subject into a keyed 128-bit token. The minting functions
 * hash the optional subject text, then go through actionToken, which supplies the process key to
 * actionTokenUnderKey; there the message is built and its HMAC cut to 16 bytes. The only shared
 * state is that key, so equal inputs give equal tokens for as long as the process runs.
 */
#include "app/spine/tokens/action_token.h"

#include <mutex>

#include "platform/crypto.h"
#include "platform/random.h"

namespace pelk::spine {
namespace {

using Key = std::array<uint8_t, 32>;

// Threads racing on the first call wait in call_once until the key is filled; nothing writes it
// afterwards, so the returned reference is read without a lock.
const Key& processKey() {
  static std::once_flag once;
  static Key key;
  std::call_once(once, [] { platform::random_bytes(key.data(), key.size()); });
  return key;
}

// Reads exactly eight bytes, so p must have that many left; six zeros, then 1 and 2, give 258.
uint64_t bigEndian(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// Borrows the characters without copying: the text must outlive the span.
std::span<const uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

Bits128 sha256Prefix128(std::string_view text) {
  auto digest = platform::sha256(bytesOf(text));
  return {bigEndian(digest.data()), bigEndian(digest.data() + 8)};
}

// The slashes keep the numbers apart: subject {1, 23} ends in "/1/23" and {12, 3} in "/12/3". Any
// change to this format changes the tokens.
std::string actionTokenMessage(Safeguard::Kind kind, Safeguard::Action action, Bits128 subject) {
  std::string out(Safeguard::qualifiedName(kind));
  out += '/';
  out += Safeguard::rawValue(action);
  out += '/';
  out += std::to_string(subject.first);
  out += '/';
  out += std::to_string(subject.second);
  return out;
}

Bits128 actionTokenUnderKey(std::span<const uint8_t, 32> key, Safeguard::Kind kind, Safeguard::Action action,
                            Bits128 subject) {
  std::string message = actionTokenMessage(kind, action, subject);
  auto code = platform::hmac_sha256(key, bytesOf(message));
  return {bigEndian(code.data()), bigEndian(code.data() + 8)};
}

Bits128 actionToken(Safeguard::Kind kind, Safeguard::Action action, Bits128 subject) {
  return actionTokenUnderKey(processKey(), kind, action, subject);
}

// These take the subject already hashed; to match a minted answer it must be the value mintAnswer
// derives from the same text.
Bits128 clearCacheToken(Safeguard::Action a, Bits128 s) { return actionToken(Safeguard::Kind::ClearCache, a, s); }
Bits128 leaveToken(Safeguard::Action a, Bits128 s) { return actionToken(Safeguard::Kind::Leave, a, s); }
Bits128 signOutToken(Safeguard::Action a, Bits128 s) { return actionToken(Safeguard::Kind::SignOut, a, s); }
Bits128 ejectToken(Safeguard::Action a, Bits128 s) { return actionToken(Safeguard::Kind::Eject, a, s); }
Bits128 restartToken(Safeguard::Action a, Bits128 s) { return actionToken(Safeguard::Kind::Restart, a, s); }
Bits128 revokeToken(Safeguard::Action a, Bits128 s) { return actionToken(Safeguard::Kind::Revoke, a, s); }
Bits128 removeMacToken(Safeguard::Action a, Bits128 s) { return actionToken(Safeguard::Kind::RemoveMac, a, s); }

// The answer carries the subject but not the kind, so recomputing its token needs the kind from
// elsewhere.
SafeguardAnswer mintAnswer(Safeguard::Kind kind, Safeguard::Action action, const std::optional<std::string>& subject_text) {
  Bits128 subject = subject_text ? sha256Prefix128(*subject_text) : Bits128{};
  return {action, actionToken(kind, action, subject), subject};
}
SafeguardAnswer mintSignOutAnswer(Safeguard::Action a, const std::optional<std::string>& s) {
  return mintAnswer(Safeguard::Kind::SignOut, a, s);
}
SafeguardAnswer mintClearCacheAnswer(Safeguard::Action a, const std::optional<std::string>& s) {
  return mintAnswer(Safeguard::Kind::ClearCache, a, s);
}
SafeguardAnswer mintRestartAnswer(Safeguard::Action a, const std::optional<std::string>& s) {
  return mintAnswer(Safeguard::Kind::Restart, a, s);
}

// A std::function is built during static initialisation, so other files' static initialisers can't
// rely on it being ready.
const RestartMinter restartMinter = [](Safeguard::Action a, const std::optional<std::string>& s) {
  return mintRestartAnswer(a, s);
};

}  // namespace pelk::spine
