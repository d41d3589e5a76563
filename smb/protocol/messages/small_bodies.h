// The fixed bodies: the four-byte body of the LOGOFF, ECHO, TREE_DISCONNECT, FLUSH and LOCK responses
// (StructureSize 4, Reserved 0) and the error body every failing command answers with.
// Thread-safe: no state.
#pragma once

#include <cstdint>

#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

struct FourByteResponse {
  // 04 00 00 00.
  ProtoResult<void> write_to(Bytes& out) const;
};
using LogoffResponse = FourByteResponse;
using EchoResponse = FourByteResponse;
using TreeDisconnectResponse = FourByteResponse;
using FlushResponse = FourByteResponse;
using LockResponse = FourByteResponse;

struct ErrorResponse {
  uint16_t structure_size = 9;
  uint8_t error_context_count = 0;
  uint8_t reserved = 0;
  uint32_t byte_count = 0;
  Bytes error_data = {0x00};

  // Written as given; the server's is always 09 00 00 00 00 00 00 00 00.
  ProtoResult<void> write_to(Bytes& out) const;
};

}  // namespace pelk::smb
