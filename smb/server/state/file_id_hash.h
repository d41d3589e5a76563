// Hashing FileIds, for the maps keyed by them.
#pragma once

#include <cstddef>
#include <functional>

#include "smb/protocol/messages/file_id.h"

namespace pelk::smb {

struct FileIdHash {
  size_t operator()(const FileId& id) const {
    return std::hash<uint64_t>()(id.persistent) ^ (std::hash<uint64_t>()(id.volatile_) * 0x9E3779B97F4A7C15ULL);
  }
};

}  // namespace pelk::smb
