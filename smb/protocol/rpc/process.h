// The share-list pipe's answer to one PDU written to it: a BIND is answered by BIND_ACK or
// BIND_NAK, a REQUEST for the share enumeration by the share list in RESPONSE fragments, any other
// operation, a short REQUEST or another packet type by a FAULT; something that is not a PDU of
// this protocol version gets no answer (no fragments). The pipe never fails on what it is sent.
// Thread-safe: no state; `shares` is called at most once, only for a share enumeration.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "smb/protocol/reader.h"
#include "smb/protocol/rpc/share_enum.h"

namespace pelk::smb::srvsvc {

inline constexpr uint16_t kNetShareEnumAll = 15;

using ShareLister = std::function<std::vector<ShareEntry>()>;

// The answer's PDUs, in the order they are to be read.
std::vector<Bytes> process(std::span<const uint8_t> pdu, const ShareLister& shares);

}  // namespace pelk::smb::srvsvc
