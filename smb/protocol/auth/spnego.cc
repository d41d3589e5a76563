/*
 * Reads and writes SPNEGO tokens as nested DER elements. Decoding unwraps the fixed outer layers,
 * then walks the fields of the inner SEQUENCE, keeping those it knows and skipping other tags; the
 * first failed read ends it with that error. Encoding works from the inside out, because each
 * element's length must be known before its header is written. Both directions use the same tag
 * constants, and decoded fields are copies that do not depend on the input buffer.
 */
#include "smb/protocol/auth/spnego.h"

#include <algorithm>

#include "smb/protocol/auth/der.h"

namespace pelk::smb::spnego {
namespace {

constexpr uint8_t kApplication0 = 0x60;
constexpr uint8_t kOid = 0x06;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kEnumerated = 0x0A;
constexpr uint8_t kSequence = 0x30;
// Context tags [0] to [3] in constructed form. Their meaning depends on the token: [2] is the
// mechToken in an init token and the responseToken in a response.
constexpr uint8_t kContext0 = 0xA0;
constexpr uint8_t kContext1 = 0xA1;
constexpr uint8_t kContext2 = 0xA2;
constexpr uint8_t kContext3 = 0xA3;

constexpr std::string_view kNotSpnego = "not an SPNEGO token";
constexpr std::string_view kNegStateNotOneByte = "NegState ENUMERATED not 1 byte";
constexpr std::string_view kInvalidNegState = "invalid NegState";

// The DER layer's failures travel as plain texts; here they become this module's failure.
template <class T>
ProtoResult<T> lift(Result<T, std::string_view> r) {
  // The DER text is passed on unchanged, so callers see which kind of encoding fault occurred.
  if (!r.ok()) return auth_failure(r.error());
  return std::move(r).value();
}

ProtoResult<der::Element> element(std::span<const uint8_t> in, uint8_t tag) { return lift(der::read(in, tag)); }

Bytes copy(std::span<const uint8_t> b) { return Bytes(b.begin(), b.end()); }

// The content of an explicitly tagged element's one inner element of tag `tag`.
ProtoResult<Bytes> inner(std::span<const uint8_t> content, uint8_t tag) {
  PELK_ASSIGN(der::Element e, element(content, tag));
  return copy(e.content);
}

}  // namespace

ProtoResult<NegTokenInit> decode_init_token(std::span<const uint8_t> token) {
  PELK_ASSIGN(der::Element outer, element(token, kApplication0));
  PELK_ASSIGN(der::Element oid, element(outer.content, kOid));
  // The whole content is compared, so an OID with one byte more or less is refused as well.
  if (!std::ranges::equal(oid.content, kSpnegoOid)) return auth_failure(kNotSpnego);
  // Reading goes on in what follows the OID inside the outer element; bytes after the outer
  // element itself are not looked at.
  PELK_ASSIGN(der::Element choice, element(oid.rest, kContext0));
  PELK_ASSIGN(der::Element sequence, element(choice.content, kSequence));
  NegTokenInit init;
  for (auto at = sequence.content; !at.empty();) {
    PELK_ASSIGN(der::Element field, lift(der::read_any(at)));
    // Advancing before the tag is examined lets skipped fields move the loop on too. Fields are
    // accepted in any order.
    at = field.rest;
    if (field.tag == kContext0) {
      PELK_ASSIGN(der::Element list, element(field.content, kSequence));
      for (auto mech = list.content; !mech.empty();) {
        PELK_ASSIGN(der::Element one, element(mech, kOid));
        init.mechTypes.push_back(copy(one.content));
        mech = one.rest;
      }
    } else if (field.tag == kContext2) {
      // A repeated field overwrites the earlier one, and an absent one leaves the optional empty.
      // A zero-length string is present but empty.
      PELK_ASSIGN(init.mechToken, inner(field.content, kOctetString));
    }
  }
  return init;
}

ProtoResult<NegTokenResp> decode_resp_token(std::span<const uint8_t> token) {
  PELK_ASSIGN(der::Element outer, element(token, kContext1));
  PELK_ASSIGN(der::Element sequence, element(outer.content, kSequence));
  NegTokenResp resp;
  for (auto at = sequence.content; !at.empty();) {
    PELK_ASSIGN(der::Element field, lift(der::read_any(at)));
    at = field.rest;
    switch (field.tag) {
      case kContext0: {
        PELK_ASSIGN(der::Element state, element(field.content, kEnumerated));
        if (state.content.size() != 1) return auth_failure(kNegStateNotOneByte);
        // kRequestMic (3) is the highest state, so a value of 4 is refused.
        if (state.content[0] > kRequestMic) return auth_failure(kInvalidNegState);
        resp.negState = state.content[0];
        break;
      }
      case kContext1: {
        PELK_ASSIGN(resp.supportedMech, inner(field.content, kOid));
        break;
      }
      case kContext2: {
        PELK_ASSIGN(resp.responseToken, inner(field.content, kOctetString));
        break;
      }
      case kContext3: {
        PELK_ASSIGN(resp.mechListMIC, inner(field.content, kOctetString));
        break;
      }
      default:
        break;
    }
  }
  return resp;
}

namespace {

// Appends [tag] { inner_tag { content } }.
void write_explicit(uint8_t tag, uint8_t inner_tag, std::span<const uint8_t> content, Bytes& out) {
  // The inner element goes to its own buffer first, since the outer length counts the inner header
  // too: state 0 becomes A0 03 0A 01 00.
  Bytes wrapped;
  der::write_tlv(inner_tag, content, wrapped);
  der::write_tlv(tag, wrapped, out);
}

}  // namespace

Bytes encode_resp_token(uint8_t state, std::optional<std::span<const uint8_t>> mechanism,
                        std::optional<std::span<const uint8_t>> response_token,
                        std::optional<std::span<const uint8_t>> mic) {
  // Fields are appended in ascending tag order, and an absent one leaves no trace in the output.
  Bytes fields;
  write_explicit(kContext0, kEnumerated, std::span<const uint8_t>(&state, 1), fields);
  if (mechanism) write_explicit(kContext1, kOid, *mechanism, fields);
  if (response_token) write_explicit(kContext2, kOctetString, *response_token, fields);
  if (mic) write_explicit(kContext3, kOctetString, *mic, fields);
  Bytes out;
  write_explicit(kContext1, kSequence, fields, out);
  return out;
}

Bytes encode_init_response() {
  // Sizes grow layer by layer: the OID element takes 12 bytes, `fields` 16, and `body` 28 (8 for
  // the SPNEGO OID, 20 for the wrapped sequence), so the token is 60 1C plus 28 bytes.
  Bytes mech_list;
  der::write_tlv(kOid, kNtlmsspOid, mech_list);
  Bytes fields;
  write_explicit(kContext0, kSequence, mech_list, fields);
  Bytes body;
  der::write_tlv(kOid, kSpnegoOid, body);
  write_explicit(kContext0, kSequence, fields, body);
  Bytes out;
  der::write_tlv(kApplication0, body, out);
  return out;
}

}  // namespace pelk::smb::spnego
