/*
 * Makes the code for one device and brings typed text into the same form, so the two can be
 * compared as plain strings.
 */
#include "app/account/approval_code.h"

#include <vector>

#include "app/account/name_characters.h"
#include "platform/crypto.h"
#include "platform/unicode.h"

namespace pelk::app::account {

std::string approvalCode(std::string_view recipient, std::span<const uint8_t> nonce) {
  std::vector<uint8_t> input(recipient.begin(), recipient.end());
  input.insert(input.end(), nonce.begin(), nonce.end());
  const auto digest = platform::sha256(input);
  const uint32_t v = (uint32_t{digest[0]} << 24) | (uint32_t{digest[1]} << 16) | (uint32_t{digest[2]} << 8) | digest[3];
  std::string code;
  // Each step takes five bits from the top down; the lowest two go unused. For v = 0x08000000 the
  // indexes are 1, 0, 0, 0, 0, 0.
  for (int shift : {27, 22, 17, 12, 7, 2}) code += approvalAlphabet[(v >> shift) & 31];
  return code;
}

std::string normalizeApprovalCode(std::string_view typed) {
  std::string out;
  // "o1 l-k" becomes "011K".
  for (char c : platform::to_upper(typed)) {
    if (c == ' ' || c == '-' || c == '\t') continue;
    if (c == 'O') {
      out += '0';
    } else if (c == 'I' || c == 'L') {
      out += '1';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace pelk::app::account
