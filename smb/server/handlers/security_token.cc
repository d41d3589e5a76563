/*
 * Sorts a security token by its leading bytes, testing for the NTLMSSP signature before the SPNEGO
 * tag; nothing is decoded, so a token of a recognised kind can still fail to parse later.
 */
#include "smb/server/handlers/security_token.h"

#include <algorithm>

namespace pelk::smb {
namespace {

constexpr uint8_t kNtlmSignature[] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
constexpr uint8_t kNegTokenInitTag = 0x60;

bool is_ntlmssp(std::span<const uint8_t> m) {
  return m.size() >= sizeof(kNtlmSignature) && std::equal(std::begin(kNtlmSignature), std::end(kNtlmSignature), m.begin());
}

}  // namespace

bool is_ntlm_negotiate(std::span<const uint8_t> m) {
  // The message type is a little-endian 32-bit number right after the 8-byte signature, hence the
  // minimum of 12 bytes.
  return is_ntlmssp(m) && m.size() >= 12 && m[8] == 1 && m[9] == 0 && m[10] == 0 && m[11] == 0;
}

SecurityTokenKind security_token_kind(std::span<const uint8_t> token) {
  if (token.empty()) return SecurityTokenKind::Empty;
  // Whatever has the signature but is not type 1 counts as AUTHENTICATE, even a message cut off
  // after 8 bytes.
  if (is_ntlmssp(token)) return is_ntlm_negotiate(token) ? SecurityTokenKind::RawNegotiate : SecurityTokenKind::RawAuthenticate;
  if (token[0] == kNegTokenInitTag) return SecurityTokenKind::SpnegoInit;
  // The catch-all: a token with any other first byte is left for the NegTokenResp decoder to
  // refuse.
  return SecurityTokenKind::SpnegoResp;
}

}  // namespace pelk::smb
