// Reading the plain text the files of staged saves are written in: lines, keyed lines and unsigned
// numbers. The mount's own reader of these files reads them with the same rules and words, so a
// failure's text here is part of the format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace pelk::service::stage_files {

// The lines of a text: each ends at "\n", with one "\r" before it dropped; the last needs no
// newline, and a text ending in "\n" has no empty line after it.
std::vector<std::string_view> lines(std::string_view text);

// The value of a line "{key} {value}": the line begins with the key, a space follows it, and the
// value is the rest (possibly empty); none for any other line.
std::optional<std::string_view> keyed(std::string_view line, std::string_view key);

// An unsigned 64-bit number in base 10 or 16 (either case): digits only, one optional leading "+".
// Fails with "cannot parse integer from empty string", "invalid digit found in string" (a sign
// alone among them) or "number too large to fit in target type".
Result<uint64_t, std::string> unsigned_number(std::string_view text, unsigned radix);

// The text with every control character (U+0000 to U+001F and U+007F to U+009F) written as one
// space, so a name always stays on its one line and in its one field. Other bytes are kept as they
// are, invalid UTF-8 included.
std::string controls_as_spaces(std::string_view text);

}  // namespace pelk::service::stage_files
