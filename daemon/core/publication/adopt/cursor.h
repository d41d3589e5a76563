// The feed cursor: "v1.<incarnation>.<seq>", both numbers in decimal. A change of incarnation means
// the authority was restored behind this Mac. The drive never keeps the gateway's text as it came:
// it keeps the two numbers of the last change it applied and writes the cursor from them.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "daemon/core/publication/adopt/error.h"

namespace pelk::adopt {

struct CursorAt {
  uint64_t incarnation = 0;
  uint64_t seq = 0;
  bool operator==(const CursorAt&) const = default;
};

// Exactly three dot-separated parts: "v1", then two unsigned 64-bit decimal numbers (a leading plus
// is accepted, nothing else); any other text is BadCursor carrying it.
AdoptResult<CursorAt> parse_cursor(std::string_view text);
// "v1.<incarnation>.<seq>".
std::string format_cursor(uint64_t incarnation, uint64_t seq);

}  // namespace pelk::adopt
