// TREE_CONNECT: the request (its path taken right after the fixed part, whatever the offset field
// says; the 3.1.1 extension form is read the same way) and the response. Thread-safe: no state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

struct TreeConnectRequest {
  uint16_t structure_size = 0;
  uint16_t flags = 0;
  uint16_t path_offset = 0;  // kept, not used
  uint16_t path_length = 0;
  Bytes path;  // UTF-16LE from body offset 8 (header offset 72)

  static ProtoResult<TreeConnectRequest> parse(std::span<const uint8_t> body);
  // The path as text ("\\server\share"), unpaired surrogates as U+FFFD; none for an odd length.
  std::optional<std::string> path_str() const;
};

inline constexpr uint8_t kShareTypeDisk = 0x01;
inline constexpr uint8_t kShareTypePipe = 0x02;
inline constexpr uint32_t kMaximalAccessWritable = 0x001F01FF;
inline constexpr uint32_t kMaximalAccessReadOnly = 0x001200A9;

struct TreeConnectResponse {
  uint8_t share_type = kShareTypeDisk;
  uint32_t share_flags = 0;
  uint32_t capabilities = 0;
  uint32_t maximal_access = 0;

  ProtoResult<void> write_to(Bytes& out) const;
};

}  // namespace pelk::smb
