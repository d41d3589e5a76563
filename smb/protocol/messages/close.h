// CLOSE and FLUSH requests and the CLOSE response (FLUSH answers with the four-byte body).
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>

#include "smb/protocol/messages/file_id.h"
#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

inline constexpr uint16_t kClosePostQueryAttrib = 0x0001;

struct CloseRequest {
  uint16_t structure_size = 0;
  uint16_t flags = 0;
  uint32_t reserved = 0;
  FileId file_id;

  static ProtoResult<CloseRequest> parse(std::span<const uint8_t> body);
};

struct CloseResponse {
  uint16_t flags = 0;  // the request's post-query bit echoed
  // Filled when the handler has the file's attributes; all zero otherwise.
  uint64_t creation_time = 0;
  uint64_t last_access_time = 0;
  uint64_t last_write_time = 0;
  uint64_t change_time = 0;
  uint64_t allocation_size = 0;
  uint64_t end_of_file = 0;
  uint32_t file_attributes = 0;

  // 60 bytes.
  ProtoResult<void> write_to(Bytes& out) const;
};

struct FlushRequest {
  uint16_t structure_size = 0;
  uint16_t reserved1 = 0;
  uint32_t reserved2 = 0;
  uint64_t file_id_persistent = 0;
  uint64_t file_id_volatile = 0;

  static ProtoResult<FlushRequest> parse(std::span<const uint8_t> body);
};

}  // namespace pelk::smb
