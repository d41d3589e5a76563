// The answer stub of a share enumeration at information level 1, in NDR: the container of
// entries (name, type, remark), the total, an empty resume handle and success.
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "smb/protocol/reader.h"

namespace pelk::smb::srvsvc {

inline constexpr uint32_t kDiskTree = 0;  // STYPE_DISKTREE

struct ShareEntry {
  std::string name;
  std::string remark;
  uint32_t type = kDiskTree;
  bool operator==(const ShareEntry&) const = default;
};

Bytes encode_net_share_enum_all_response(std::span<const ShareEntry> entries);

}  // namespace pelk::smb::srvsvc
