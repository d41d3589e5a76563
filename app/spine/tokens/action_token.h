// Action tokens: the 128-bit allowance a safeguard hands to destructive work. A token is the first
// 16 bytes of HMAC-SHA256, under a key that exists only inside this process, of the text
// "<qualified kind>/<action>/<subject high>/<subject low>", so it binds the kind of spend site,
// the action and the subject (a drive or device id, as its SHA-256 prefix) to this run.
// Thread-safety: any thread. The key is drawn from getrandom once, under a once-only initialiser,
// the first time a token is made or checked; it is never stored or sent.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/spine/tokens/safeguard.h"

namespace pelk::spine {

// 128 bits as two unsigned 64-bit numbers, the first read from the leading bytes big-endian.
struct Bits128 {
  uint64_t first = 0;
  uint64_t second = 0;
  bool operator==(const Bits128&) const = default;
};

// The first 16 bytes of the SHA-256 of the text's UTF-8, read as two big-endian numbers.
Bits128 sha256Prefix128(std::string_view text);

// The text the token is the code of; the numbers are written unsigned in decimal.
std::string actionTokenMessage(Safeguard::Kind kind, Safeguard::Action action, Bits128 subject);

// The token under this process's key.
Bits128 actionToken(Safeguard::Kind kind, Safeguard::Action action, Bits128 subject);
// The token under a given key, so the code can be checked against a known answer.
Bits128 actionTokenUnderKey(std::span<const uint8_t, 32> key, Safeguard::Kind kind, Safeguard::Action action,
                            Bits128 subject);

// One entry per kind, fixing the kind.
Bits128 clearCacheToken(Safeguard::Action action, Bits128 subject);
Bits128 leaveToken(Safeguard::Action action, Bits128 subject);
Bits128 signOutToken(Safeguard::Action action, Bits128 subject);
Bits128 ejectToken(Safeguard::Action action, Bits128 subject);
Bits128 restartToken(Safeguard::Action action, Bits128 subject);
Bits128 revokeToken(Safeguard::Action action, Bits128 subject);
Bits128 removeMacToken(Safeguard::Action action, Bits128 subject);

// What a minting hands to the work. An answer without an action carries no allowance.
struct SafeguardAnswer {
  std::optional<Safeguard::Action> action;
  Bits128 token;
  Bits128 subject;
  bool operator==(const SafeguardAnswer&) const = default;
};

// The subject is sha256Prefix128 of the text, or zero without one.
SafeguardAnswer mintAnswer(Safeguard::Kind kind, Safeguard::Action action,
                           const std::optional<std::string>& subject_text = std::nullopt);
SafeguardAnswer mintSignOutAnswer(Safeguard::Action action, const std::optional<std::string>& subject_text = std::nullopt);
SafeguardAnswer mintClearCacheAnswer(Safeguard::Action action,
                                     const std::optional<std::string>& subject_text = std::nullopt);
SafeguardAnswer mintRestartAnswer(Safeguard::Action action, const std::optional<std::string>& subject_text = std::nullopt);

// The restart minting as a value, for code that is handed a way to mint rather than the kind.
using RestartMinter = std::function<SafeguardAnswer(Safeguard::Action, const std::optional<std::string>&)>;
extern const RestartMinter restartMinter;

}  // namespace pelk::spine
