// FileId: the 16 bytes that name an open, persistent then volatile.
#pragma once

#include <cstdint>
#include <string_view>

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

}  // namespace pelk::smb
