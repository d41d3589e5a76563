// The NTLMSSP signature of one message under extended session security: the MAC the SPNEGO
// mechListMIC carries, which binds the mechanism list the client offered to the logon (RFC 4178
// section 5). Each side signs with its own direction's keys, derived from the exported session
// key; the sequence number is that side's count of messages signed so far (0 for the MIC).
//
// Thread-safety: pure functions over their arguments.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "smb/protocol/auth/secret_key.h"

namespace pelk::smb::ntlm {

inline constexpr uint32_t kNegotiateExtendedSessionSecurity = 0x00080000;
inline constexpr uint32_t kNegotiate128 = 0x20000000;
inline constexpr uint32_t kNegotiate56 = 0x80000000;

enum class Direction { ClientToServer, ServerToClient };

// Version 1, the 8-byte checksum (sealed with the direction's RC4 key when KEY_EXCH was
// negotiated), the sequence number. Meaningful only with extended session security negotiated.
std::array<uint8_t, 16> message_signature(const SecretKey& exported_session_key, uint32_t negotiated_flags,
                                          Direction direction, uint32_t sequence, std::span<const uint8_t> message);

}  // namespace pelk::smb::ntlm
