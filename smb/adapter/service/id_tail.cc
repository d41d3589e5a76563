#include "smb/adapter/service/id_tail.h"

#include <cstddef>

namespace pelk::smb::adapter {

std::string id_tail(std::string_view drive_id) {
  constexpr size_t kCharacters = 8;
  size_t start = drive_id.size();
  for (size_t seen = 0; start > 0 && seen < kCharacters; ++seen) {
    // Back over the continuation bytes to the first byte of the character before.
    do {
      --start;
    } while (start > 0 && (static_cast<unsigned char>(drive_id[start]) & 0xC0) == 0x80);
  }
  return std::string(drive_id.substr(start));
}

}  // namespace pelk::smb::adapter
