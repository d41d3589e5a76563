// What a SESSION_SETUP security buffer holds, told apart by its first bytes: a raw NTLMSSP message
// (NEGOTIATE or AUTHENTICATE), a SPNEGO NegTokenInit, a SPNEGO NegTokenResp, or nothing.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>

namespace pelk::smb {

enum class SecurityTokenKind {
  Empty,
  RawNegotiate,
  RawAuthenticate,
  SpnegoInit,
  SpnegoResp,
};

SecurityTokenKind security_token_kind(std::span<const uint8_t> token);

// "NTLMSSP" and a zero byte followed by message type 1.
bool is_ntlm_negotiate(std::span<const uint8_t> message);

}  // namespace pelk::smb
