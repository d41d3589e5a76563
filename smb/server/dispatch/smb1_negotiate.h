// The SMB1 multi-protocol NEGOTIATE a client may open a connection with: which SMB2 dialect it
// offers, and the SMB2 NEGOTIATE response body it is answered with.
//
// Thread-safety: pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "smb/protocol/messages/negotiate.h"
#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

// The SMB2 dialect an SMB1 NEGOTIATE frame offers: 0x02FF for "SMB 2.???" (the client then sends
// an SMB2 NEGOTIATE), else 0x0202 for "SMB 2.002" (the client goes on in 2.0.2 at once); none
// when the frame is not an SMB1 NEGOTIATE or offers only SMB1 dialects.
std::optional<Dialect> smb1_offered_dialect(std::span<const uint8_t> frame);

// What the answer to it says about the server.
struct MultiProtocolOffer {
  Dialect dialect = Dialect::Smb2Wildcard;
  std::array<uint8_t, 16> server_guid{};
  uint32_t max_read = 0;
  uint32_t max_write = 0;
  uint64_t system_time = 0;
  uint64_t server_start_time = 0;
};

// The Capabilities of that answer: none.
inline constexpr uint32_t kMultiProtocolCapabilities = 0;

// The SMB2 NEGOTIATE response body: signing enabled, no capabilities, no negotiate contexts, the
// SPNEGO init token.
ProtoResult<Bytes> multi_protocol_body(const MultiProtocolOffer& offer);

}  // namespace pelk::smb
