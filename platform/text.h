// Text for messages and simple formats: quoting with escapes, cutting to a number of characters,
// and trimming Unicode white space. Input is UTF-8; bytes that are not well-formed UTF-8 are kept
// (trim, first_chars) or shown as \x escapes (quoted). Thread-safe: no state.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelk::platform {

// The text in double quotes with \" \\ \n \r \t \0 escaped, other control characters as \u{hex}
// and stray bytes as \x{hex}: the form messages use to show a name exactly.
std::string quoted(std::string_view text);
// The text with every control byte (0x00 to 0x1F and 0x7F) written as \n, \r, \t or \xNN, and
// every other byte as it is: a name or path put into a log line this way cannot end the line or
// start a forged one, and a text without control bytes comes back unchanged.
std::string escape_controls(std::string_view text);
// The first n characters (code points) of the text, or all of it when it is shorter.
std::string_view first_chars(std::string_view text, size_t n);
// The text without white space (as Unicode defines it) at either end.
std::string_view trim_white_space(std::string_view text);
// True when any character of the text is white space as Unicode defines it.
bool has_white_space(std::string_view text);
// An unsigned 64-bit decimal number, with an optional leading "+"; none for anything else (an empty
// text, another character, a value above 2^64 - 1).
std::optional<uint64_t> parse_decimal_u64(std::string_view text);
// A duration in the largest of s, ms, µs and ns that gives it a non-zero whole part, with up to
// nine further digits and no trailing zeros: 1.5s, 250ms, 12.04µs; 0ns for none (or less).
std::string duration_text(std::chrono::nanoseconds d);

}  // namespace pelk::platform
