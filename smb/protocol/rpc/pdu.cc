#include "smb/protocol/rpc/pdu.h"

#include <algorithm>
#include <array>

namespace pelk::smb::dcerpc {
namespace {

constexpr size_t kFragLengthAt = 8;
// Stub bytes one RESPONSE fragment carries; a multiple of 8, so every fragment but the last ends
// on the NDR alignment a receiver joining them expects.
constexpr size_t kStubPerFragment = kMaxFragment - kResponseHeaderSize;
static_assert(kStubPerFragment % 8 == 0);

}  // namespace

uint16_t le16_at(std::span<const uint8_t> pdu, size_t at) {
  return static_cast<uint16_t>(pdu[at] | pdu[at + 1] << 8);
}

uint32_t le32_at(std::span<const uint8_t> pdu, size_t at) {
  return le16_at(pdu, at) | static_cast<uint32_t>(le16_at(pdu, at + 2)) << 16;
}

void write_common_header(Writer& w, PacketType type, uint8_t pfc_flags, uint32_t call_id) {
  w.u8(5);  // rpc_vers
  w.u8(0);  // rpc_vers_minor
  w.u8(type);
  w.u8(pfc_flags);
  w.bytes(std::array<uint8_t, 4>{0x10, 0, 0, 0});  // little-endian integers, ASCII, IEEE floats
  w.u16(0);                                         // frag_length, set by finish
  w.u16(0);                                         // auth_length
  w.u32(call_id);
}

void finish(Writer& w) { w.patch_u16(kFragLengthAt, static_cast<uint16_t>(w.written())); }

std::vector<Bytes> build_response(uint32_t call_id, uint16_t context_id, std::span<const uint8_t> stub) {
  std::vector<Bytes> fragments;
  size_t at = 0;
  do {
    const size_t take = std::min(kStubPerFragment, stub.size() - at);
    uint8_t flags = 0;
    if (at == 0) flags |= kFirstFragment;
    if (at + take == stub.size()) flags |= kLastFragment;
    Bytes& pdu = fragments.emplace_back();
    pdu.reserve(kResponseHeaderSize + take);
    Writer w(pdu);
    write_common_header(w, kResponse, flags, call_id);
    w.u32(static_cast<uint32_t>(stub.size() - at));  // alloc_hint
    w.u16(context_id);
    w.u8(0);  // cancel_count
    w.u8(0);
    w.bytes(stub.subspan(at, take));
    finish(w);
    at += take;
  } while (at < stub.size());
  return fragments;
}

Bytes build_fault(uint32_t call_id, uint16_t context_id, uint32_t status) {
  Bytes pdu;
  Writer w(pdu);
  write_common_header(w, kFault, kFirstFragment | kLastFragment, call_id);
  w.u32(0);  // alloc_hint
  w.u16(context_id);
  w.u8(0);  // cancel_count
  w.u8(0);
  w.u32(status);
  w.u32(0);
  finish(w);
  return pdu;
}

}  // namespace pelk::smb::dcerpc
