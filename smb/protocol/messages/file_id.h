// FileId: the 16 bytes that name an open, persistent then volatile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "smb/protocol/header.h"

#include "smb/protocol/reader.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {

struct FileId {
  uint64_t persistent = 0;
  uint64_t volatile_ = 0;

  // Reads the id at the reader's position as its field `field`; a short read names the FileId
  // field, then `field` in the reader's structure.
  static CodecResult<FileId> read(Reader& r, std::string_view field);
  void write(Writer& w) const {
    w.u64(persistent);
    w.u64(volatile_);
  }
  bool operator==(const FileId&) const = default;
};

// Where a request's FileId sits in its body (after the 64-byte header); none for commands whose
// requests carry none (CREATE makes one, TREE_CONNECT, CANCEL and ECHO name none, and the session
// commands work above files).
std::optional<size_t> file_id_body_offset(Command command);

}  // namespace pelk::smb
