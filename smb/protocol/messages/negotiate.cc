#include "smb/protocol/messages/negotiate.h"

#include "smb/protocol/messages/buffer_length.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {

std::optional<Dialect> dialect_of(uint16_t code) {
  switch (code) {
    case 0x0202: case 0x0210: case 0x0300: case 0x0302: case 0x0311: case 0x02FF:
      return static_cast<Dialect>(code);
    default:
      return std::nullopt;
  }
}

std::string_view dialect_name(Dialect d) {
  switch (d) {
    case Dialect::Smb202: return "Smb202";
    case Dialect::Smb210: return "Smb210";
    case Dialect::Smb300: return "Smb300";
    case Dialect::Smb302: return "Smb302";
    case Dialect::Smb311: return "Smb311";
    case Dialect::Smb2Wildcard: return "Smb2Wildcard";
  }
  return "Unknown";
}

ProtoResult<NegotiateRequest> NegotiateRequest::parse(std::span<const uint8_t> body) {
  Reader r(body, "NegotiateRequest");
  NegotiateRequest q;
  PELK_ASSIGN(q.structure_size, r.u16("structure_size"));
  PELK_ASSIGN(q.dialect_count, r.u16("dialect_count"));
  PELK_ASSIGN(q.security_mode, r.u16("security_mode"));
  PELK_ASSIGN(q.reserved, r.u16("reserved"));
  PELK_ASSIGN(q.capabilities, r.u32("capabilities"));
  PELK_ASSIGN(q.client_guid, r.fixed<16>("client_guid"));
  PELK_ASSIGN(q.negotiate_context_offset_or_client_start_time,
              r.u64("negotiate_context_offset_or_client_start_time"));
  for (uint16_t i = 0; i < q.dialect_count; ++i) {
    PELK_ASSIGN(const uint16_t d, r.u16("dialects"));
    q.dialects.push_back(d);
  }
  return q;
}

ProtoResult<void> NegotiateContext::encode_list(std::span<const NegotiateContext> contexts, Bytes& out) {
  Writer w(out);
  for (size_t i = 0; i < contexts.size(); ++i) {
    if (i > 0) w.pad_to(8, w.start());
    const NegotiateContext& c = contexts[i];
    w.u16(c.context_type);
    w.u16(c.data_length);
    w.u32(c.reserved);
    w.bytes(c.data);
  }
  return {};
}

void PreauthIntegrityCapabilities::write_to(Bytes& out) const {
  Writer w(out);
  w.u16(hash_algorithm_count);
  w.u16(salt_length);
  for (uint16_t a : hash_algorithms) w.u16(a);
  w.bytes(salt);
}

void SigningCapabilities::write_to(Bytes& out) const {
  Writer w(out);
  w.u16(signing_algorithm_count);
  for (uint16_t a : signing_algorithms) w.u16(a);
}

ProtoResult<void> NegotiateResponse::write_to(Bytes& out) const {
  PELK_ASSIGN(const uint16_t length, buffer_length_u16(security_buffer, "security_buffer", "NegotiateResponse"));
  Writer w(out);
  w.u16(65);
  w.u16(security_mode);
  w.u16(dialect_revision);
  w.u16(negotiate_context_count);
  w.bytes(server_guid);
  w.u32(capabilities);
  w.u32(max_transact_size);
  w.u32(max_read_size);
  w.u32(max_write_size);
  w.u64(system_time);
  w.u64(server_start_time);
  w.u16(security_buffer_offset);
  w.u16(length);
  w.u32(negotiate_context_offset);
  w.bytes(security_buffer);
  return {};
}

ProtoResult<void> write_negotiate_answer(const NegotiateAnswer& a, Bytes& out) {
  constexpr size_t kHeader = 64;
  const bool contexts = a.dialect == static_cast<uint16_t>(Dialect::Smb311);
  NegotiateResponse r;
  r.dialect_revision = a.dialect;
  r.server_guid = a.server_guid;
  r.max_transact_size = a.max_read;
  r.max_read_size = a.max_read;
  r.max_write_size = a.max_write;
  r.system_time = a.system_time;
  r.server_start_time = a.server_start_time;
  r.security_buffer = a.token;
  if (contexts) {
    r.negotiate_context_count = 2;
    r.negotiate_context_offset = static_cast<uint32_t>((128 + a.token.size() + 7) / 8 * 8);
  }
  const size_t body_start = out.size();
  PELK_TRY(r.write_to(out));
  if (!contexts) return {};

  NegotiateContext preauth{kPreauthIntegrityCapabilities, 38, 0, {}};
  PreauthIntegrityCapabilities{1, 32, {kHashSha512}, Bytes(a.salt.begin(), a.salt.end())}.write_to(preauth.data);
  NegotiateContext signing{kSigningCapabilities, 4, 0, {}};
  SigningCapabilities{1, {kSigningAesCmac}}.write_to(signing.data);
  while (kHeader + (out.size() - body_start) < r.negotiate_context_offset) out.push_back(0);
  const NegotiateContext list[] = {preauth, signing};
  auto listed = NegotiateContext::encode_list(list, out);
  if (!listed.ok()) out.resize(body_start);
  return listed;
}

}  // namespace pelk::smb
