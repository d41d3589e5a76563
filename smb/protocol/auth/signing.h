// Signatures of SMB2 messages: HMAC-SHA-256 for the 2.x dialects, AES-128-CMAC for 3.x, over the
// message with its signature field (header bytes 48 to 63) taken as zero. Signing writes in place
// and nothing copies the message: this runs over every signed byte the server sends or receives.
// A message may lie in pieces (a response's header and fixed body in one buffer, a READ's data in
// the buffer the backend filled, its padding in a third): the signature is the one of the pieces
// taken one after another.
//
// Thread-safety: pure functions over their arguments; callers hold whatever guards the key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "smb/protocol/auth/failure.h"

namespace pelk::smb::sign {

inline constexpr size_t kSignatureOffset = 48;
inline constexpr size_t kSignatureSize = 16;
inline constexpr size_t kHeaderSize = 64;

// The signature of a message of at least 64 bytes (callers that do not come through sign or
// verify make sure of that). `aes_cmac` is the connection's 3.x flag.
std::array<uint8_t, 16> compute_mac_zeroed_signature(std::span<const uint8_t> message, std::span<const uint8_t, 16> key,
                                                     bool aes_cmac);

// The signature of the message `head` followed by `rest`; `head` holds the whole header (64 bytes
// or more).
std::array<uint8_t, 16> compute_mac_zeroed_signature(std::span<const uint8_t> head, std::span<const uint8_t> rest,
                                                     std::span<const uint8_t> padding, std::span<const uint8_t, 16> key,
                                                     bool aes_cmac);

// Writes the signature into bytes 48 to 63. The flags are part of what is signed, so the caller
// sets SMB2_FLAGS_SIGNED first. Fails with "message too short to sign" below 64 bytes.
ProtoResult<void> sign(std::span<uint8_t> message, std::span<const uint8_t, 16> key, bool aes_cmac);
// The same for the message `head`, `rest`, `padding`, whose header lies whole in `head`: "message
// too short to sign" when `head` is under 64 bytes.
ProtoResult<void> sign(std::span<uint8_t> head, std::span<const uint8_t> rest, std::span<const uint8_t> padding,
                       std::span<const uint8_t, 16> key, bool aes_cmac);
// Succeeds when bytes 48 to 63 hold the message's signature (all 16 bytes compared in constant
// time); "message too short to verify" below 64 bytes, else "signature mismatch".
ProtoResult<void> verify(std::span<const uint8_t> message, std::span<const uint8_t, 16> key, bool aes_cmac);

}  // namespace pelk::smb::sign
