// The words of a failure for want of room on this Mac's disk, and telling such a failure apart
// from others by its text (pinning, readiness and the dispatcher pass texts on, not kinds).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelk::service {

struct Shortfall {
  uint64_t needed = 0;
  uint64_t free = 0;  // free to use after the disk's safety margin
  uint64_t more = 0;  // how many more bytes are needed
};

std::string no_room(const Shortfall& shortfall);
// Whether the text says the cache or the disk lacked room. The comparison is exact.
bool lacked_room(std::string_view text);

}  // namespace pelk::service
