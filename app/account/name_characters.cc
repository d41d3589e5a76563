/*
 * Sorts the scalars of UTF-8 text by ICU's character data and two fixed sets. Both text tests walk
 * the text through one decoder that stops at the first scalar settling the answer, so they differ
 * only in their predicate. Empty text answers false to both.
 */
#include "app/account/name_characters.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <functional>

namespace pelk::app::account {
namespace {

bool isMark(UChar32 c) {
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// Each scalar in order (an invalid sequence reads as U+FFFD) until `stop` answers true.
bool anyScalar(std::string_view text, const std::function<bool(UChar32)>& stop) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT has already moved past the bad bytes, so the loop goes on. U+FFFD is no mark, blank
    // or filler, so a broken byte counts as visible.
    if (c < 0) c = 0xFFFD;
    if (stop(c)) return true;
  }
  return false;
}

}  // namespace

const std::set<char32_t>& nameBlankCharacters() {
  static const std::set<char32_t> blanks = [] {
    std::set<char32_t> s{0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x00A0, 0x1680,
                         0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    for (char32_t c = 0x2000; c <= 0x200A; ++c) s.insert(c);
    return s;
  }();
  return blanks;
}

const std::set<char32_t>& nameInvisibleScalars() {
  static const std::set<char32_t> fillers{0x200C, 0x200D, 0x115F, 0x1160, 0x3164, 0xFFA0, 0x2800};
  return fillers;
}

bool hasHiddenCharacters(std::string_view text) {
  return anyScalar(text, [](UChar32 c) {
    // The joiners are format characters themselves, so they must pass before the category test
    // below.
    if (c == 0x200C || c == 0x200D) return false;
    if (isMark(c)) return false;
    const int8_t type = u_charType(c);
    if (type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR)
      return true;
    // Some fillers, such as U+3164, are default-ignorable letters, which the category test lets
    // through and only the set excuses.
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
      return !nameInvisibleScalars().count(static_cast<char32_t>(c));
    return false;
  });
}

bool hasVisibleCharacter(std::string_view text) {
  return anyScalar(text, [](UChar32 c) {
    const auto scalar = static_cast<char32_t>(c);
    return !isMark(c) && !nameInvisibleScalars().count(scalar) && !nameBlankCharacters().count(scalar);
  });
}

}  // namespace pelk::app::account
