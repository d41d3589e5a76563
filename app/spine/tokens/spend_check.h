// The checks where safeguarded work is spent: each recomputes the token with its own kind and
// accepts only an exact match. A mismatch is reported before the check answers false: an error
// line in the "safeguard" category ("forged <kind> token for <action>; refused where it was
// spent") and the in-process notice "com.omberlux.pelkos.safeguard.forged" whose "words" tell the
// person that nothing ran.
// Thread-safety: any thread.
#pragma once

#include <string>
#include <string_view>

#include "app/spine/tokens/action_token.h"

namespace pelk::spine {

inline constexpr std::string_view kForgedNotice = "com.omberlux.pelkos.safeguard.forged";

// "PELK DRIVE stopped <phrase> that no question you answered allowed, so nothing ran. Collect
// diagnostics and send them to us."
std::string forgedWords(std::string_view phrase);

// Logs and announces work that no answer allowed.
void reportForged(Safeguard::Kind kind, std::string_view word, std::string_view phrase, Safeguard::Action action);

bool checkToken(Safeguard::Kind kind, Safeguard::Action action, Bits128 token, Bits128 subject);

bool checkRestartToken(Safeguard::Action action, Bits128 token, Bits128 subject);
bool checkClearCacheToken(Safeguard::Action action, Bits128 token, Bits128 subject);
bool checkSignOutToken(Safeguard::Action action, Bits128 token, Bits128 subject);
bool checkEjectToken(Safeguard::Action action, Bits128 token, Bits128 subject);
bool checkLeaveToken(Safeguard::Action action, Bits128 token, Bits128 subject);
bool checkRemoveDeviceToken(Safeguard::Action action, Bits128 token, Bits128 subject);
bool checkRevokeToken(Safeguard::Action action, Bits128 token, Bits128 subject);

// Device work spends an answer about one device: the token must be genuine for the kind, the
// answer's subject must be the digest of that device's id (else reported as "answered about
// another device:"), and its action must be the one owed there (`this_device`: signOutThisMac or
// revokeThisMacEverywhere; another device: signOutAnotherDevice or revokeAnotherMacEverywhere),
// else an error line "<given> answer spent where <owed> is owed; refused" and nothing shown.
bool checkDeviceAnswer(Safeguard::Kind kind, const SafeguardAnswer& answer, std::string_view device_id,
                       bool this_device);

// The shape every spend-site check has, for code that is handed one.
using TokenCheck = bool (*)(Safeguard::Action, Bits128, Bits128);

}  // namespace pelk::spine
