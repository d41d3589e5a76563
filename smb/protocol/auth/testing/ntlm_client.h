// The client's half of an NTLMv2 exchange, for tests and fuzz seeds: NEGOTIATE and AUTHENTICATE
// messages laid out as clients send them, the NTLMv2 response and the MIC. Field values are the
// caller's, so a test can send exactly the fault it means to.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "smb/protocol/auth/ntlm.h"

namespace pelk::smb::testing {

using Bytes = std::vector<uint8_t>;

Bytes negotiate_message(uint32_t flags);

struct AuthenticateFields {
  Bytes lm_response;
  Bytes nt_response;
  std::string domain_name;
  std::string user_name;
  std::string workstation;
  Bytes encrypted_random_session_key;
  uint32_t flags = ntlm::kServerFlags;
  // Leave 16 bytes for a MIC at offset 72 (the payload then starts at 88), or none (at 72).
  bool room_for_mic = false;
};
// The message with a zero MIC field when there is room for one.
Bytes authenticate_message(const AuthenticateFields& fields);

// AV pairs as they travel, the list closed by MsvAvEOL.
Bytes av_pairs(const std::vector<ntlm::AvPair>& pairs);
// The client's blob: the response version bytes, the timestamp, its challenge, then the AV pairs
// and four zero bytes.
Bytes client_blob(uint64_t timestamp, std::array<uint8_t, 8> client_challenge, std::span<const uint8_t> pairs);
// NTProofStr followed by the blob.
Bytes ntlmv2_response(const SecretKey& response_key, std::span<const uint8_t, 8> server_challenge,
                      std::span<const uint8_t> blob);
// The session base key the client derives with the same response.
SecretKey session_base_key(const SecretKey& response_key, std::span<const uint8_t> nt_response);
// Writes the MIC over the three messages into the AUTHENTICATE message at offset 72.
void set_mic(Bytes& authenticate, const SecretKey& exported_session_key, std::span<const uint8_t> negotiate,
             std::span<const uint8_t> challenge);

}  // namespace pelk::smb::testing
