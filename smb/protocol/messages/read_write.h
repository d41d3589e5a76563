// READ and WRITE requests and responses. Both requests carry at least one byte after their fixed
// part (body offset 48), whatever their lengths say. Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>

#include "smb/protocol/messages/file_id.h"
#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

struct ReadRequest {
  uint16_t structure_size = 0;
  uint8_t padding = 0;
  uint8_t flags = 0;
  uint32_t length = 0;
  uint64_t offset = 0;
  FileId file_id;
  uint32_t minimum_count = 0;
  uint32_t channel = 0;
  uint32_t remaining_bytes = 0;
  uint16_t read_channel_info_offset = 0;  // kept, not used
  uint16_t read_channel_info_length = 0;
  Bytes buffer;  // read_channel_info_length bytes, at least one

  static ProtoResult<ReadRequest> parse(std::span<const uint8_t> body);
};

struct ReadResponse {
  // StructureSize 17, DataOffset 80, the data's length, then the data; the data is viewed, so the
  // caller's bytes are copied once, into `out`.
  std::span<const uint8_t> data;
  ProtoResult<void> write_to(Bytes& out) const;
  // The 16 bytes before the data alone, for a response whose data follows in a buffer of its own.
  ProtoResult<void> write_fixed_to(Bytes& out) const;
};

struct WriteRequest {
  uint16_t structure_size = 0;
  uint16_t data_offset = 0;  // kept, not used: data placed elsewhere is not found
  uint32_t length = 0;
  uint64_t offset = 0;
  FileId file_id;
  uint32_t channel = 0;
  uint32_t remaining_bytes = 0;
  uint16_t write_channel_info_offset = 0;
  uint16_t write_channel_info_length = 0;
  uint32_t flags = 0;
  // The `length` bytes from body offset 48 (header offset 0x70), viewed where they were received:
  // nothing copies a write's data on its way to the backend. Valid while the parsed body is.
  std::span<const uint8_t> data;

  // At least one byte must follow the fixed part, also for a length of 0.
  static ProtoResult<WriteRequest> parse(std::span<const uint8_t> body);
};

struct WriteResponse {
  uint32_t count = 0;
  // 16 bytes: StructureSize 17, the count, zeros.
  ProtoResult<void> write_to(Bytes& out) const;
};

}  // namespace pelk::smb
