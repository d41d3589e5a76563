#include "smb/adapter/icon/built_in_mark.h"

#include <cstddef>

namespace pelk::smb::adapter {

namespace mark_data {
// Defined in the file pelk_make_volume_mark writes.
extern const uint8_t kBytes[];
extern const size_t kLength;
}  // namespace mark_data

IconBytes built_in_mark() {
  static const IconBytes mark =
      std::make_shared<const std::vector<uint8_t>>(mark_data::kBytes, mark_data::kBytes + mark_data::kLength);
  return mark;
}

}  // namespace pelk::smb::adapter
