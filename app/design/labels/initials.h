#pragma once
// The initials an avatar shows for a person's name or e-mail address: the first non-empty text
// between "@" signs (the whole name when it has no "@"; nothing when it is only "@" signs), split
// into words at spaces, full stops and underscores, the first grapheme of each of the first two
// words upper-cased; "·" when that leaves nothing.
//
// Thread-safety: pure function.

#include <string>
#include <string_view>

namespace pelk::design {

std::string avatarInitials(std::string_view name_utf8);

}  // namespace pelk::design
