// Block: the record of one cut once hashed.
#pragma once

#include <cstdint>

#include "daemon/core/sealing/cipher/derive.h"

namespace pelk::chunk {

struct Block {
  cipher::Hash hash;  // BLAKE3 of the block's bytes: its name everywhere
  uint64_t offset;    // byte offset of the block within its file
  uint32_t len;       // bytes, never above 1048576

  bool operator==(const Block&) const = default;
};

}  // namespace pelk::chunk
