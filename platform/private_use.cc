/*
 * Maps characters of a name to private-use code points and back, a control character by its value
 * and a sign by its index in kSubstituted. Both directions share that table, so reordering it
 * changes the names produced. Encoding goes byte by byte, while decoding steps through whole code
 * points with next_char.
 */
#include "platform/private_use.h"

#include "platform/unicode.h"

namespace pelk::platform {
namespace {

constexpr char32_t kFirstControl = 0xF001, kLastControl = 0xF01F;
constexpr char32_t kFirstSign = 0xF020;
constexpr char kSubstituted[] = {'"', '*', ':', '<', '>', '?', '\\', '|', ' ', '.'};
// The signs an SMB name refuses: the first eight of the table (space and full stop are allowed).
constexpr size_t kRefusedSigns = 8;

}  // namespace

char32_t next_char(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text counts as a single byte, so the loop below stays
  // inside it. `i` must be below s.size() on entry.
  if (i + len > s.size()) len = 1;
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  // The bytes EF 80 A2 give 0xF, then 0x3C0, then 0xF022, the substitute of ":".
  for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return c;
}

std::string to_private_use(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x01 && c < 0x20) {
      append_utf8(out, kFirstControl - 1 + c);
      continue;
    }
    size_t sign = 0;
    while (sign < kRefusedSigns && kSubstituted[sign] != ch) ++sign;
    if (sign < kRefusedSigns) append_utf8(out, kFirstSign + static_cast<char32_t>(sign));
    else out += ch;  // every other byte, those of multi-byte characters included
  }
  return out;
}

std::string from_private_use(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    // Kept so that an unmapped character is copied as its original bytes, not encoded again.
    const size_t at = i;
    const char32_t c = next_char(name, i);
    if (c >= kFirstControl && c <= kLastControl) out += static_cast<char>(c - kFirstControl + 1);
    else if (c >= kFirstSign && c < kFirstSign + sizeof kSubstituted) out += kSubstituted[c - kFirstSign];
    else out.append(name.substr(at, i - at));
  }
  return out;
}

}  // namespace pelk::platform
