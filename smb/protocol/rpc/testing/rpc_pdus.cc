#include "smb/protocol/rpc/testing/rpc_pdus.h"

#include "smb/protocol/rpc/pdu.h"
#include "smb/protocol/writer.h"

namespace pelk::smb::dcerpc::testing {

Bytes bind_pdu(uint32_t call_id, const std::vector<Context>& contexts) {
  Bytes pdu;
  Writer w(pdu);
  write_common_header(w, kBind, kFirstFragment | kLastFragment, call_id);
  w.u16(kMaxFragment);
  w.u16(kMaxFragment);
  w.u32(0);  // a new association group
  w.u8(static_cast<uint8_t>(contexts.size()));
  w.zeros(3);
  for (const Context& c : contexts) {
    w.u16(c.id);
    w.u8(static_cast<uint8_t>(c.transfers.size()));
    w.u8(0);
    w.bytes(c.abstract);
    w.u32(3);  // interface version, not checked
    for (const Uuid& t : c.transfers) {
      w.bytes(t);
      w.u32(kNdrVersion);
    }
  }
  finish(w);
  return pdu;
}

Bytes request_pdu(uint32_t call_id, uint16_t context_id, uint16_t opnum, std::span<const uint8_t> stub) {
  Bytes pdu;
  Writer w(pdu);
  write_common_header(w, kRequest, kFirstFragment | kLastFragment, call_id);
  w.u32(static_cast<uint32_t>(stub.size()));
  w.u16(context_id);
  w.u16(opnum);
  w.bytes(stub);
  finish(w);
  return pdu;
}

std::optional<Bytes> joined_stub(const std::vector<Bytes>& fragments) {
  size_t total = 0;
  for (const Bytes& f : fragments) {
    if (f.size() < kResponseHeaderSize) return std::nullopt;
    total += f.size() - kResponseHeaderSize;
  }
  Bytes stub;
  for (size_t i = 0; i < fragments.size(); ++i) {
    const Bytes& f = fragments[i];
    const uint8_t flags = f[3];
    const bool first = (flags & kFirstFragment) != 0;
    const bool last = (flags & kLastFragment) != 0;
    if (f[2] != kResponse || le16_at(f, 8) != f.size() || first != (i == 0) ||
        last != (i + 1 == fragments.size()) || le32_at(f, 16) != total - stub.size())
      return std::nullopt;
    stub.insert(stub.end(), f.begin() + kResponseHeaderSize, f.end());
  }
  return stub;
}

}  // namespace pelk::smb::dcerpc::testing
