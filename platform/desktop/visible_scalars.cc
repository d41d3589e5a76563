/*
 * Repairs the UTF-8 first and then replaces control bytes; testing single bytes is enough, since
 * multi-byte sequences use only bytes from 0x80 up.
 */
#include "platform/desktop/visible_scalars.h"

#include "platform/unicode.h"

namespace pelk::desktop {

std::string visibleScalars(std::string_view utf8) {
  const std::string whole = platform::lossy_utf8(utf8);
  std::string out;
  out.reserve(whole.size());
  for (char c : whole) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\xEF\xBF\xBD";  // U+FFFD
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace pelk::desktop
