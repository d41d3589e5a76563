// The names on a drive that Windows cannot open, as the daemon lists them (operation 57 on the
// drive's own socket): how many there are in all and the first of them (the daemon cuts the list
// at 200), each with its item, its folder and its path in the drive.
//
// Thread-safety: plain values and a pure decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/wire_text.h"

namespace pelk::app {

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

  // A u32 total, a u32 count and that many records (u64 id, u64 parent, u8 folder flag where any
  // nonzero value is a folder, text name, text path); none when the reply runs short of any field.
  // Bytes after the last record are ignored; texts are repaired, never refused.
  static std::optional<NamesToFix> decode(BodyView reply);
};

}  // namespace pelk::app
