#include "smb/server/handlers/testing/logon_client.h"

#include <algorithm>

#include "smb/protocol/auth/der.h"
#include "smb/protocol/auth/message_signature.h"
#include "smb/protocol/auth/ntlm.h"
#include "smb/protocol/auth/spnego.h"
#include "smb/protocol/auth/testing/ntlm_client.h"
#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"

namespace pelk::smb::testing {
namespace {

// The CHALLENGE message inside the server's answer.
Bytes challenge_of(std::span<const uint8_t> answer, bool raw) {
  if (raw) return Bytes(answer.begin(), answer.end());
  auto resp = spnego::decode_resp_token(answer);
  if (!resp.ok() || !resp->responseToken) return {};
  return *resp->responseToken;
}

uint16_t u16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t u32(std::span<const uint8_t> b, size_t at) { return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16; }

}  // namespace

Bytes neg_token_init(const std::vector<Bytes>& mechanisms, std::optional<std::span<const uint8_t>> mech_token) {
  Bytes oids, mech_list, fields, seq, body, out;
  for (const Bytes& m : mechanisms) der::write_tlv(0x06, m, oids);
  der::write_tlv(0x30, oids, mech_list);
  der::write_tlv(0xA0, mech_list, fields);
  if (mech_token) {
    Bytes token;
    der::write_tlv(0x04, *mech_token, token);
    der::write_tlv(0xA2, token, fields);
  }
  der::write_tlv(0x30, fields, seq);
  der::write_tlv(0x06, spnego::kSpnegoOid, body);
  der::write_tlv(0xA0, seq, body);
  der::write_tlv(0x60, body, out);
  return out;
}

Bytes request(const RequestFields& f, std::span<const uint8_t> body) {
  Smb2Header h;
  h.command = f.command;
  h.message_id = f.message_id;
  h.session_id = f.session_id;
  h.credits = f.credits;
  h.flags = f.flags;
  h.form = SyncForm{0, f.tree_id};
  Bytes out;
  (void)h.write(out);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes negotiate_body(std::span<const uint16_t> dialects) {
  Bytes out;
  Writer w(out);
  w.u16(36);
  w.u16(static_cast<uint16_t>(dialects.size()));
  w.u16(1);  // signing enabled
  w.u16(0);
  w.u32(0);
  for (int i = 0; i < 16; ++i) w.u8(static_cast<uint8_t>(0xA0 + i));  // ClientGuid
  w.u64(0);
  for (uint16_t d : dialects) w.u16(d);
  return out;
}

Bytes session_setup_body(std::span<const uint8_t> token) {
  Bytes out;
  Writer w(out);
  w.u16(25);
  w.u8(0);
  w.u8(1);
  w.u32(0);
  w.u32(0);
  w.u16(88);
  w.u16(static_cast<uint16_t>(token.size()));
  w.u64(0);
  out.insert(out.end(), token.begin(), token.end());
  return out;
}

Bytes logoff_body() { return four_byte_body(); }
Bytes four_byte_body() { return {4, 0, 0, 0}; }

Bytes tree_connect_body(std::string_view path) { return tree_connect_body_raw(utf16le(path)); }

Bytes tree_connect_body_raw(std::span<const uint8_t> path) {
  Bytes out;
  Writer w(out);
  w.u16(9);
  w.u16(0);
  w.u16(72);  // the path right after the fixed part
  w.u16(static_cast<uint16_t>(path.size()));
  w.bytes(path);
  return out;
}

Bytes change_notify_body(uint64_t persistent, uint64_t volatile_id) {
  Bytes out;
  Writer w(out);
  w.u16(32);
  w.u16(0);
  w.u32(4096);
  w.u64(persistent);
  w.u64(volatile_id);
  w.u32(0x17);
  w.u32(0);
  return out;
}

uint32_t status_of(std::span<const uint8_t> response) { return response.size() >= 12 ? u32(response, 8) : 0xFFFFFFFF; }

Smb2Header header_of(std::span<const uint8_t> response) {
  auto parsed = Smb2Header::parse(response);
  return parsed.ok() ? parsed->header : Smb2Header{};
}

std::span<const uint8_t> body_of(std::span<const uint8_t> response) {
  return response.size() > kHeaderSize ? response.subspan(kHeaderSize) : std::span<const uint8_t>{};
}

Bytes security_buffer_of(std::span<const uint8_t> body) {
  if (body.size() < 8) return {};
  const size_t offset = u16(body, 4), length = u16(body, 6);
  if (offset < kHeaderSize || offset - kHeaderSize + length > body.size()) return {};
  auto at = body.begin() + static_cast<std::ptrdiff_t>(offset - kHeaderSize);
  return Bytes(at, at + static_cast<std::ptrdiff_t>(length));
}

LogonClient::LogonClient(std::string user, std::string password, std::string domain)
    : user_(std::move(user)), password_(std::move(password)), domain_(std::move(domain)) {}

Bytes LogonClient::first_token(bool raw) const {
  Bytes negotiate = negotiate_message(flags());
  if (raw) return negotiate;
  return neg_token_init({Bytes(std::begin(spnego::kNtlmsspOid), std::end(spnego::kNtlmsspOid))},
                        std::span<const uint8_t>(negotiate));
}

Bytes LogonClient::offered_mech_list() {
  Bytes oid, out;
  der::write_tlv(0x06, spnego::kNtlmsspOid, oid);
  der::write_tlv(0x30, oid, out);
  return out;
}

uint32_t LogonClient::flags() { return ntlm::kServerFlags; }

Bytes LogonClient::second_token(std::span<const uint8_t> answer, bool raw, Mic mic) {
  const Bytes challenge = challenge_of(answer, raw);
  std::array<uint8_t, 8> server_challenge{};
  if (challenge.size() >= 32) std::copy_n(challenge.begin() + 24, 8, server_challenge.begin());
  SecretKey key = ntlm::ntowf_v2(ntlm::UserCreds::from_password(password_).nt_hash, user_, domain_);
  Bytes blob = client_blob(0x01d9000011112222, {1, 2, 3, 4, 5, 6, 7, 8}, av_pairs({}));
  Bytes nt = ntlmv2_response(key, server_challenge, blob);
  session_key_ = session_base_key(key, nt);
  AuthenticateFields f{.nt_response = nt, .domain_name = domain_, .user_name = user_, .workstation = "CLIENT",
                       .flags = flags()};
  Bytes message = authenticate_message(f);
  if (raw) return message;
  std::optional<std::array<uint8_t, 16>> signed_list;
  if (mic != Mic::None) {
    Bytes list = offered_mech_list();
    if (mic == Mic::OtherList) list.push_back(0);
    signed_list = ntlm::message_signature(session_key_, flags(), ntlm::Direction::ClientToServer, 0, list);
  }
  std::optional<std::span<const uint8_t>> mic_bytes;
  if (signed_list) mic_bytes = std::span<const uint8_t>(*signed_list);
  return spnego::encode_resp_token(spnego::kAcceptIncomplete, std::nullopt, message, mic_bytes);
}

Bytes LogonClient::anonymous_token(std::span<const uint8_t>, bool raw) const {
  AuthenticateFields f{.lm_response = Bytes(1, 0x00), .flags = flags()};
  Bytes message = authenticate_message(f);
  if (raw) return message;
  return spnego::encode_resp_token(spnego::kAcceptIncomplete, std::nullopt, message, std::nullopt);
}

}  // namespace pelk::smb::testing
