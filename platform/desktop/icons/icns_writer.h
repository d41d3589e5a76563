// The ICNS container: "icns", the file's whole length (u32, big-endian), then each element as its
// four-character type, its length including these eight bytes (u32, big-endian) and its data.
//
// Thread-safety: any threads; it keeps no state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelk::desktop {

struct IcnsElement {
  std::array<char, 4> type;
  std::vector<uint8_t> data;
};

// The ICNS file holding the elements in the order given.
std::vector<uint8_t> icns_file(const std::vector<IcnsElement>& elements);

}  // namespace pelk::desktop
