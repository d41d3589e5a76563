// IOCTL request and response. The request's input is read right after the fixed part (body
// offset 56) with the bounded read; its output buffer is not read. Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>

#include "smb/protocol/messages/file_id.h"
#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

struct IoctlRequest {
  uint16_t structure_size = 0;
  uint16_t reserved = 0;
  uint32_t ctl_code = 0;
  FileId file_id;
  uint32_t input_offset = 0;  // kept, not used
  uint32_t input_count = 0;
  uint32_t max_input_response = 0;
  uint32_t output_offset = 0;
  uint32_t output_count = 0;
  uint32_t max_output_response = 0;
  uint32_t flags = 0;
  uint32_t reserved2 = 0;
  Bytes input;

  static ProtoResult<IoctlRequest> parse(std::span<const uint8_t> body);
};

struct IoctlResponse {
  uint32_t ctl_code = 0;
  FileId file_id;
  Bytes output;
  // StructureSize 49, the request's code and id, OutputOffset 112 and the output.
  ProtoResult<void> write_to(Bytes& out) const;
};

}  // namespace pelk::smb
