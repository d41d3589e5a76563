// MWTrash: a drive's trash page as the trash model last listed it.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/spine/daemon/file_records.h"

namespace pelk::app::views {

struct MWTrash {
  std::vector<Retained> rows;
  std::string note;      // the listing's status sentence
  uint64_t window = 0;   // seconds the drive keeps deleted items
  std::string summary;   // the one-line summary
  std::set<uint64_t> restoring;
  std::string landed;    // about the last restore
  std::vector<std::string> refused;
  bool more = false;     // the drive holds more rows than were listed

  bool operator==(const MWTrash&) const = default;
};

}  // namespace pelk::app::views
