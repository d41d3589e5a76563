// The answer to a BIND: a BIND_ACK when at least one presentation context offers the share-list
// interface over NDR (every context gets its result, in order), else a 19-byte BIND_NAK.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>

#include "smb/protocol/reader.h"

namespace pelk::smb::dcerpc {

inline constexpr uint16_t kBindNakReason = 2;  // local limit exceeded
inline constexpr uint32_t kAssocGroup = 1;

// Result and reason of one presentation context in a BIND_ACK.
inline constexpr uint16_t kAcceptance = 0;
inline constexpr uint16_t kProviderRejection = 2;
inline constexpr uint16_t kAbstractSyntaxNotSupported = 1;

// The PDU answering `pdu`, a BIND. Contexts are read while the bytes last; one cut short ends the
// list, and a PDU too short to list any is refused.
Bytes handle_bind(std::span<const uint8_t> pdu, uint32_t call_id);

}  // namespace pelk::smb::dcerpc
