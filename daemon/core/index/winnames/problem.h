// Names that Windows clients of the SMB share cannot carry. The SMB adapter runs the same rules and
// words each problem for its refusals; the index lists the live names that break them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::winname {

struct Problem {
  enum class Kind { Empty, Dots, TooLong, Char, TrailingSpace, TrailingDot, Reserved };
  Kind kind = Kind::Empty;
  char32_t character = 0;  // Char: the first offending character
  std::string stem;        // Reserved: the reserved stem, upper-cased

  // The reason word: "empty", "dots", "too_long", "character U+003A", "trailing_space",
  // "trailing_dot", "reserved CON".
  std::string reason() const;
  bool operator==(const Problem&) const = default;
};

// The name with the private-use characters some clients store in place of the characters Windows
// forbids mapped back: U+F001..U+F01F to U+0001..U+001F, U+F020..U+F029 to " * : < > ? \ | space
// full stop.
std::string unmapped(std::string_view name);

// The first problem found (after unmapped), or none.
std::optional<Problem> problem(std::string_view name);

}  // namespace pelk::winname
