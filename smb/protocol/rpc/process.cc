/*
 * Dispatches on the packet type at offset 2, checking the length before each group of fields is
 * read.
 */
#include "smb/protocol/rpc/process.h"

#include "smb/protocol/rpc/bind.h"
#include "smb/protocol/rpc/pdu.h"

namespace pelk::smb::srvsvc {

std::vector<Bytes> process(std::span<const uint8_t> pdu, const ShareLister& shares) {
  using namespace dcerpc;
  // The length test comes first: it covers the version byte, the type and the call_id at 12 to 15.
  if (pdu.size() < kCommonHeaderSize || pdu[0] != 5) return {};
  const uint32_t call_id = le32_at(pdu, 12);
  switch (pdu[2]) {
    case kBind:
      return {handle_bind(pdu, call_id)};
    case kRequest: {
      // The context id at offset 20 may be absent here, so the fault carries 0.
      if (pdu.size() < kRequestHeaderSize) return {build_fault(call_id, 0, kFaultProtocolError)};
      const uint16_t context_id = le16_at(pdu, 20);
      const uint16_t opnum = le16_at(pdu, 22);
      if (opnum != kNetShareEnumAll) return {build_fault(call_id, context_id, kFaultOpRange)};
      const std::vector<ShareEntry> entries = shares();
      return build_response(call_id, context_id, encode_net_share_enum_all_response(entries));
    }
    default:
      return {build_fault(call_id, 0, kFaultProtocolError)};
  }
}

}  // namespace pelk::smb::srvsvc
