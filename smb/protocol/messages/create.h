// CREATE: the request (its name right after the fixed part, its context chain where its offset
// says) and the response. Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "smb/protocol/messages/create_context.h"
#include "smb/protocol/messages/file_id.h"
#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

struct CreateRequest {
  uint16_t structure_size = 0;
  uint8_t security_flags = 0;
  uint8_t requested_oplock_level = 0;
  uint32_t impersonation_level = 0;
  uint64_t smb_create_flags = 0;
  uint64_t reserved = 0;
  uint32_t desired_access = 0;
  uint32_t file_attributes = 0;
  uint32_t share_access = 0;
  uint32_t create_disposition = 0;
  uint32_t create_options = 0;
  uint16_t name_offset = 0;  // kept, not used
  uint16_t name_length = 0;
  uint32_t create_contexts_offset = 0;
  uint32_t create_contexts_length = 0;
  Bytes name;             // UTF-16LE from body offset 56 (header offset 0x78); empty: the share root
  Bytes create_contexts;  // the chain's bytes from create_contexts_offset (a header offset)

  // Codec for a short field or buffer; Malformed "create contexts offset before body" and
  // "create contexts out of range" for a chain placed outside the body.
  static ProtoResult<CreateRequest> parse(std::span<const uint8_t> body);
};

inline constexpr uint32_t kFileAttributeDirectory = 0x00000010;
inline constexpr uint32_t kFileAttributeNormal = 0x00000080;
// The only attributes the server ever claims: a folder's, or a plain file's.
inline constexpr uint32_t file_attributes_for(bool is_dir) { return is_dir ? kFileAttributeDirectory : kFileAttributeNormal; }
inline constexpr uint32_t kFileCreated = 2;
inline constexpr uint32_t kFileOpened = 1;

struct CreateResponse {
  uint8_t oplock_level = 0;
  uint8_t flags = 0;
  uint32_t create_action = kFileOpened;
  uint64_t creation_time = 0;
  uint64_t last_access_time = 0;
  uint64_t last_write_time = 0;
  uint64_t change_time = 0;
  uint64_t allocation_size = 0;
  uint64_t end_of_file = 0;
  uint32_t file_attributes = kFileAttributeNormal;
  FileId file_id;
  std::vector<CreateContext> contexts;  // the server's only one is its AAPL reply

  // StructureSize 89 and the fields; CreateContextsOffset 152 and the chain when there is one.
  ProtoResult<void> write_to(Bytes& out) const;
};

}  // namespace pelk::smb
