// DiskChoice: a disk offered to hold a drive's offline files and cache. Equal when every field is.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::app::views {

struct DiskChoice {
  std::string name;  // also its identity on a page
  uint64_t free = 0;
  bool isInternal = false;
  bool connected = false;
  std::optional<uint64_t> total;
  std::optional<std::string> path;

  bool operator==(const DiskChoice&) const = default;
};

}  // namespace pelk::app::views
