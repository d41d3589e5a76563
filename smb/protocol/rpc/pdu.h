// The connection-oriented PDUs the share-list pipe writes: the 16-byte common header, RESPONSE
// (cut into fragments no longer than the largest fragment both sides agreed on at bind) and FAULT.
// Integers are little-endian, as the data representation every header here declares.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "smb/protocol/reader.h"
#include "smb/protocol/writer.h"

namespace pelk::smb::dcerpc {

enum PacketType : uint8_t {
  kRequest = 0,
  kResponse = 2,
  kFault = 3,
  kBind = 11,
  kBindAck = 12,
  kBindNak = 13,
};

inline constexpr uint8_t kFirstFragment = 0x01;
inline constexpr uint8_t kLastFragment = 0x02;
inline constexpr size_t kCommonHeaderSize = 16;
// The largest fragment sent or received, as BIND_ACK states it.
inline constexpr uint16_t kMaxFragment = 4280;
// A REQUEST's header: the common one, alloc_hint, p_cont_id and opnum.
inline constexpr size_t kRequestHeaderSize = 24;
// A RESPONSE's header: the common one, alloc_hint, p_cont_id, cancel_count and a reserved byte.
inline constexpr size_t kResponseHeaderSize = 24;

// Fault statuses.
inline constexpr uint32_t kFaultProtocolError = 0x1C000001;  // unknown packet type, short request
inline constexpr uint32_t kFaultOpRange = 0x1C010002;        // an operation the interface lacks

// Little-endian fields of a received PDU by position; the caller has checked that they are there.
uint16_t le16_at(std::span<const uint8_t> pdu, size_t at);
uint32_t le32_at(std::span<const uint8_t> pdu, size_t at);

// The common header with frag_length 0; `finish` sets it once the PDU is whole.
void write_common_header(Writer& w, PacketType type, uint8_t pfc_flags, uint32_t call_id);
// Sets frag_length of the PDU the writer holds to what it has written (at most kMaxFragment).
void finish(Writer& w);

// The stub as RESPONSE fragments of at most kMaxFragment bytes each, the first flagged first and
// the last flagged last, each with alloc_hint the stub bytes left from its own on. An empty stub
// gives one fragment.
std::vector<Bytes> build_response(uint32_t call_id, uint16_t context_id, std::span<const uint8_t> stub);
// A FAULT of 32 bytes.
Bytes build_fault(uint32_t call_id, uint16_t context_id, uint32_t status);

}  // namespace pelk::smb::dcerpc
