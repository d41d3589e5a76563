// The characters that decide whether a typed organisation name is acceptable: the blanks trimmed
// from its ends, the fillers allowed inside it but never counted as visible, and the two tests
// founding applies after trimming. Also the alphabet of the six-character approval code.
// Thread-safety: pure; the sets are made once on first use.
#pragma once

#include <set>
#include <string_view>

namespace pelk::app::account {

// U+0009-U+000D, U+0020, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.
const std::set<char32_t>& nameBlankCharacters();
// U+200C, U+200D, U+115F, U+1160, U+3164, U+FFA0, U+2800.
const std::set<char32_t>& nameInvisibleScalars();

// Whether the UTF-8 text holds a separator, control or format character, or a default-ignorable
// scalar that is not a filler (joiners and marks pass).
bool hasHiddenCharacters(std::string_view text);
// Whether the UTF-8 text holds a scalar that is neither a mark, a filler nor a blank.
bool hasVisibleCharacter(std::string_view text);

// "0123456789ABCDEFGHJKMNPQRSTVWXYZ": position 0 to 31 is the character for a 5-bit value.
inline constexpr std::string_view approvalAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

}  // namespace pelk::app::account
