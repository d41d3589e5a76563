// NdrWriter: the NDR encoding (little-endian) of the few types the share list carries, appended to
// the caller's buffer. Alignment counts from where the writer began, which is where the stub
// starts. Not thread-safe; a writer belongs to the encode that made it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "smb/protocol/writer.h"

namespace pelk::smb::dcerpc {

class NdrWriter {
 public:
  explicit NdrWriter(std::vector<uint8_t>& out) : w_(out) {}

  // Aligned to 4.
  void u32(uint32_t v);
  // A conformant varying string of UTF-16 units with its terminating 0 unit: maximum count, offset 0,
  // actual count, the units, then zeros to the next multiple of 4.
  void wchar_string(std::string_view text);

 private:
  Writer w_;
};

}  // namespace pelk::smb::dcerpc
