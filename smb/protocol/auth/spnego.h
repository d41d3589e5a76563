// SPNEGO tokens (the GSS-API negotiation wrapper) as the SMB logon carries them: decoding the
// client's NegTokenInit and NegTokenResp, encoding the server's tokens. Only two mechanisms are
// known by OID, SPNEGO itself and NTLMSSP; the NTLMSSP messages inside are not looked at here.
//
// Thread-safety: pure functions over their arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "smb/protocol/auth/failure.h"

namespace pelk::smb::spnego {

using Bytes = std::vector<uint8_t>;

// DER contents of the two known OIDs: 1.3.6.1.5.5.2 and 1.3.6.1.4.1.311.2.2.10.
inline constexpr uint8_t kSpnegoOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x02};
inline constexpr uint8_t kNtlmsspOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x02, 0x0A};

enum NegState : uint8_t {
  kAcceptCompleted = 0,
  kAcceptIncomplete = 1,
  kReject = 2,
  kRequestMic = 3,
};

struct NegTokenInit {
  // The offered mechanisms' OID contents, in the order sent.
  std::vector<Bytes> mechTypes;
  std::optional<Bytes> mechToken;
};

struct NegTokenResp {
  std::optional<uint8_t> negState;
  std::optional<Bytes> supportedMech;
  std::optional<Bytes> responseToken;
  std::optional<Bytes> mechListMIC;
};

ProtoResult<NegTokenInit> decode_init_token(std::span<const uint8_t> token);
ProtoResult<NegTokenResp> decode_resp_token(std::span<const uint8_t> token);

// A NegTokenResp holding the state and whichever of the other three are given.
Bytes encode_resp_token(uint8_t state, std::optional<std::span<const uint8_t>> mechanism,
                        std::optional<std::span<const uint8_t>> response_token,
                        std::optional<std::span<const uint8_t>> mic);
// The server's initial token for the NEGOTIATE response: NTLMSSP as the only mechanism, no token,
// no hints, no MIC.
Bytes encode_init_response();

}  // namespace pelk::smb::spnego
