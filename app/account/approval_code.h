// The six-character code a waiting device shows and its approver types: made from the device's
// recipient name (its key's fingerprint) and the nonce the gateway gave it at enrolment, so a
// matching code proves the approver looks at the very device the person sits at.
// Thread-safety: pure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelk::app::account {

// SHA-256 of the recipient's UTF-8 and the nonce; the first four bytes big-endian as V; the
// characters of approvalAlphabet at (V >> s) & 31 for s = 27, 22, 17, 12, 7, 2.
std::string approvalCode(std::string_view recipient, std::span<const uint8_t> nonce);

// What the person typed, to compare with a code: upper-cased, spaces, hyphens and tabs dropped,
// "O" read as "0" and "I" and "L" as "1". A "U" stays (the alphabet has none, so it never matches).
std::string normalizeApprovalCode(std::string_view typed);

}  // namespace pelk::app::account
