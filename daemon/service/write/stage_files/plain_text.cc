/*
 * Splits text into lines, takes values off keyed lines and reads unsigned numbers by hand; a
 * separate routine makes names fit on one line. The lines and values are views into the caller's
 * text, which must outlive them.
 */
#include "daemon/service/write/stage_files/plain_text.h"

#include <limits>

namespace pelk::service::stage_files {
namespace {

// Letters run from 10 to 35 and the radix then refuses those too large: 'g' is 16, so base 16
// refuses it.
std::optional<unsigned> digit_value(char c, unsigned radix) {
  unsigned v = 0;
  if (c >= '0' && c <= '9') {
    v = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'z') {
    v = static_cast<unsigned>(c - 'a') + 10;
  } else if (c >= 'A' && c <= 'Z') {
    v = static_cast<unsigned>(c - 'A') + 10;
  } else {
    return std::nullopt;
  }
  if (v >= radix) return std::nullopt;
  return v;
}

}  // namespace

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A "\r" at the end of a last line without a newline stays in the line.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::optional<std::string_view> keyed(std::string_view line, std::string_view key) {
  // The size test must come before the index. For the key "id", "idx 42" and a bare "id" are
  // refused, while "id " gives an empty value.
  if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ') return std::nullopt;
  return line.substr(key.size() + 1);
}

Result<uint64_t, std::string> unsigned_number(std::string_view text, unsigned radix) {
  if (text.empty()) return Err(std::string("cannot parse integer from empty string"));
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return Err(std::string("invalid digit found in string"));
  uint64_t value = 0;
  for (char c : digits) {
    std::optional<unsigned> d = digit_value(c, radix);
    if (!d) return Err(std::string("invalid digit found in string"));
    // Tested before multiplying, so value cannot wrap. In base 10, 1844674407370955161 may take a
    // 5 but not a 6, as (max - 6) / 10 is 1844674407370955160.
    if (value > (std::numeric_limits<uint64_t>::max() - *d) / radix) {
      return Err(std::string("number too large to fit in target type"));
    }
    value = value * radix + *d;
  }
  return value;
}

std::string controls_as_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out.push_back(' ');
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F: two bytes in UTF-8, one space.
      out.push_back(' ');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace pelk::service::stage_files
