/*
 * Builds the client side of an NTLM logon byte by byte for tests. The message builders write
 * little more than they are given, while the response, session key and MIC functions compute
 * HMAC-MD5 values over those bytes. A MIC is added last: authenticate_message reserves a zero
 * field, and set_mic fills it once all three messages exist.
 */
#include "smb/protocol/auth/testing/ntlm_client.h"

#include <algorithm>

#include "platform/crypto.h"
#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"

namespace pelk::smb::testing {
namespace {

constexpr uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
constexpr uint8_t kVersion[8] = {0x0a, 0x00, 0x63, 0x45, 0x00, 0x00, 0x00, 0x0f};

}  // namespace

Bytes negotiate_message(uint32_t flags) {
  Bytes out;
  Writer w(out);
  w.bytes(kSignature);
  w.u32(1);
  w.u32(flags);
  w.zeros(16);  // no domain, no workstation
  w.bytes(kVersion);
  return out;
}

Bytes authenticate_message(const AuthenticateFields& f) {
  const Bytes domain = utf16le(f.domain_name), user = utf16le(f.user_name),
              workstation = utf16le(f.workstation);
  // Indexes follow the order of the header descriptors, which differs from the order of the
  // payload data.
  const Bytes* payload[] = {&f.lm_response, &f.nt_response, &domain, &user, &workstation,
                            &f.encrypted_random_session_key};
  // 72 is 8 signature bytes, 4 for the type, six 8-byte descriptors, 4 for flags and 8 for the
  // version; a MIC adds 16.
  const uint32_t start = f.room_for_mic ? 88 : 72;
  uint32_t offsets[6];
  // Clients put the names first, then the responses and the key.
  uint32_t at = start;
  // With a 4-byte domain and a 6-byte user from 72, the user lands at 76 and the workstation at
  // 82.
  for (int i : {2, 3, 4, 0, 1, 5}) {
    offsets[i] = at;
    at += static_cast<uint32_t>(payload[i]->size());
  }
  Bytes out;
  Writer w(out);
  w.bytes(kSignature);
  w.u32(3);
  for (int i = 0; i < 6; ++i) {
    w.u16(static_cast<uint16_t>(payload[i]->size()));
    w.u16(static_cast<uint16_t>(payload[i]->size()));
    w.u32(offsets[i]);
  }
  w.u32(f.flags);
  w.bytes(kVersion);
  if (f.room_for_mic) w.zeros(16);
  // Must repeat the order used for the offsets, or the descriptors would point at the wrong data.
  for (int i : {2, 3, 4, 0, 1, 5}) w.bytes(*payload[i]);
  return out;
}

Bytes av_pairs(const std::vector<ntlm::AvPair>& pairs) {
  Bytes out;
  Writer w(out);
  for (const auto& p : pairs) {
    w.u16(p.id);
    w.u16(static_cast<uint16_t>(p.value.size()));
    w.bytes(p.value);
  }
  // A zero id and a zero length, two bytes each, end the list.
  w.u32(0);
  return out;
}

Bytes client_blob(uint64_t timestamp, std::array<uint8_t, 8> client_challenge, std::span<const uint8_t> pairs) {
  Bytes out;
  Writer w(out);
  w.u8(1);
  w.u8(1);
  w.zeros(6);
  w.u64(timestamp);
  w.bytes(client_challenge);
  w.zeros(4);
  w.bytes(pairs);
  w.zeros(4);
  return out;
}

Bytes ntlmv2_response(const SecretKey& response_key, std::span<const uint8_t, 8> server_challenge,
                      std::span<const uint8_t> blob) {
  auto proof = platform::hmac_md5(response_key.bytes(), {server_challenge, blob});
  Bytes out(proof.begin(), proof.end());
  out.insert(out.end(), blob.begin(), blob.end());
  return out;
}

SecretKey session_base_key(const SecretKey& response_key, std::span<const uint8_t> nt_response) {
  // The first 16 bytes are the proof, so the response must be at least that long.
  auto key = platform::hmac_md5(response_key.bytes(), {nt_response.first(16)});
  return SecretKey::take(key);
}

void set_mic(Bytes& authenticate, const SecretKey& exported_session_key, std::span<const uint8_t> negotiate,
             std::span<const uint8_t> challenge) {
  // The MIC is computed with its own field zeroed. The message needs the room reserved, or this
  // would overwrite payload.
  std::fill(authenticate.begin() + 72, authenticate.begin() + 88, 0);
  auto mic = platform::hmac_md5(exported_session_key.bytes(), {negotiate, challenge, authenticate});
  std::copy(mic.begin(), mic.end(), authenticate.begin() + 72);
}

}  // namespace pelk::smb::testing
