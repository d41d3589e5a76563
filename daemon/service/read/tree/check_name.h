// The rule every name of an item meets before the index is asked to create, rename or copy it, and
// before a whole-file commit names its file: 1 to 255 bytes, no "/" and no NUL byte, and neither
// "." nor "..". Anything else is refused with the name shown exactly, so a client can see what it
// sent.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace pelk::tree {

inline constexpr size_t kMaxNameBytes = 255;

// Success, or "bad name {quoted}" with the name in double quotes and escapes; "." and ".." are
// "{quoted}: not one path component", as the index refuses them in a rename or a copy.
Result<void, std::string> check_name(std::string_view name);

}  // namespace pelk::tree
