/*
 * Decodes name and pattern to code points, then walks both with one index each, going back only to
 * the latest star. Characters are lower-cased one at a time, and only when they differ as they
 * stand.
 */
#include "smb/adapter/file/name_pattern.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <string>
#include <vector>

#include "platform/unicode.h"

namespace pelk::smb::adapter {
namespace {

std::u32string scalars_of(std::string_view utf8) {
  const std::u16string units = platform::utf8_to_utf16(utf8);
  std::u32string out;
  out.reserve(units.size());
  for (int32_t i = 0, n = static_cast<int32_t>(units.size()); i < n;) {
    UChar32 c = 0;
    U16_NEXT(units.data(), i, n, c);
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

// The full lower-case mapping of one character (which may be more than one character: "İ" gives
// "i" and a combining dot), locale-independent.
std::u16string lower_of(char32_t c) {
  if (c < 0x80) return std::u16string(1, static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
  UChar in[2];
  int32_t length = 0;
  U16_APPEND_UNSAFE(in, length, static_cast<UChar32>(c));
  UChar out[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t written = u_strToLower(out, 8, in, length, "", &status);
  // A failed or overlong mapping leaves the character standing for itself.
  if (U_FAILURE(status) || written > 8) return std::u16string(in, in + length);
  return std::u16string(out, out + written);
}

bool same_character(char32_t a, char32_t b) { return a == b || lower_of(a) == lower_of(b); }

}  // namespace

bool is_exact_name(std::string_view pattern) { return pattern.find_first_of("*?") == std::string_view::npos; }

// For "*ab" on "aab", the star first takes nothing and "b" fails against the second "a"; the star
// then takes one character and "ab" matches the rest.
bool name_matches(std::string_view name, std::optional<std::string_view> pattern) {
  if (!pattern) return true;
  const std::u32string n = scalars_of(name);
  const std::u32string p = scalars_of(*pattern);
  size_t ni = 0, pi = 0;
  // Where the last "*" stood, and the name position it is tried from next.
  std::optional<size_t> star;
  size_t star_name = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      star_name = ni;
    } else if (pi < p.size() && (p[pi] == U'?' || same_character(p[pi], n[ni]))) {
      ++pi;
      ++ni;
    } else if (star) {
      // Lets the last star take one more character and retries what follows it. Earlier stars need
      // no retry, since the last one can absorb the same characters.
      pi = *star + 1;
      ni = ++star_name;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  // Whatever is left besides stars still needs a character, so "a?" does not match "a".
  return pi == p.size();
}

}  // namespace pelk::smb::adapter
