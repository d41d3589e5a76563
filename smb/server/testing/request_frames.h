// Request frames for tests of the connection layer: SMB2 requests built from a command, the
// header's ids and a body, single or chained into a compound, and the Direct-TCP bytes that carry
// them. Only the fields the reader and admission look at are filled in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "smb/protocol/header.h"
#include "smb/protocol/messages/file_id.h"
#include "smb/protocol/reader.h"

namespace pelk::smb::testing {

struct RequestIds {
  uint64_t session_id = 0;
  uint32_t tree_id = 0;
  uint64_t message_id = 0;
};

// One request: the 64-byte header, then the body.
Bytes request(Command command, RequestIds ids, Bytes body);
// A body of 48 bytes (enough for every command's fixed part) holding `file` where `command`
// carries its FileId.
Bytes body_with_file(Command command, FileId file);
// FILE_GENERIC_READ: reading the data and the attributes.
inline constexpr uint32_t kReadAccess = 0x00120089;

struct CreateFields {
  std::string name;  // UTF-8, sent as UTF-16LE; empty: the share root
  uint32_t desired_access = kReadAccess;
  uint32_t disposition = 1;  // FILE_OPEN
  uint32_t options = 0;
  // An encoded context chain, placed 8-aligned after the name.
  Bytes contexts;
  // Sent as the name in place of `name` (an odd byte count, a lone surrogate).
  std::optional<Bytes> raw_name;
};
// A CREATE body as clients send it.
Bytes create_body(const CreateFields& fields);
// A CREATE body opening the share root with this access, disposition and options.
Bytes create_body(uint32_t desired_access, uint32_t disposition, uint32_t create_options);
// Shorthand: a request of `command` on `file` within session 1, tree 1.
Bytes on_file(Command command, FileId file, uint64_t message_id = 0);
// The requests chained with NextCommand, each padded to 8 bytes.
Bytes compound(std::vector<Bytes> requests);
// The Direct-TCP frame carrying the payload: 0x00 and the 24-bit length in front.
Bytes framed(const Bytes& payload);

}  // namespace pelk::smb::testing
