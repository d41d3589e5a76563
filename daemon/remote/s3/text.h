// Small checks of texts that come from the store: UTF-8 validity and printable ASCII.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pelk::s3 {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s);
inline bool valid_utf8(std::span<const uint8_t> b) {
  return valid_utf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}
// Only space to tilde, and tab.
bool printable_ascii(std::string_view s);

}  // namespace pelk::s3
