// One drive's names that Windows cannot open, as the daemon lists them (operation 57, asked of the
// drive's own socket with an empty body): how many the drive holds in all, and the first of them
// (at most 200, the daemon's cut) with their folders and paths.
// Thread-safety: plain values and a pure function.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/wire_text.h"

namespace pelk::app::models {

struct NameToFix {
  uint64_t id = 0;
  uint64_t parent = 0;
  bool isFolder = false;
  std::string name;
  std::string path;
  bool operator==(const NameToFix&) const = default;
};

struct NamesToFix {
  uint32_t total = 0;
  std::vector<NameToFix> items;
  bool operator==(const NamesToFix&) const = default;

  // u32 total, u32 count, then per name u64 id, u64 parent, u8 folder flag (non-zero is a folder),
  // the name and the path as texts. Bytes after the last record are ignored; a reply that runs
  // short of any field decodes to nothing.
  static std::optional<NamesToFix> decode(BodyView reply);
};

}  // namespace pelk::app::models
