// DirCursor: where an open's directory listing stands between QUERY_DIRECTORY requests. The
// listing is a snapshot taken once per (re)start and served a page at a time from memory; what
// changes in the folder afterwards shows only after the next restart. A plain value, guarded by
// its open's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "smb/server/backend/records.h"

namespace pelk::smb {

struct DirCursor {
  // As the backend's listing gave them, in its order.
  std::vector<DirEntry> entries;
  // The pattern the listing was made with; none for every name.
  std::optional<std::string> pattern;
  // The next entry to answer with; `entries.size()` once the listing is exhausted.
  uint64_t position = 0;
};

}  // namespace pelk::smb
