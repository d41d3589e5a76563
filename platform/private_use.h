// Names SMB cannot carry as they are: a drive takes any name without "/" or NUL, as files from
// other computers may have, but an SMB name holds no control character and none of " * : < > ? \ |.
// Such characters are shown under the private-use substitutes the system's SMB clients use for
// them (U+F001..U+F01F for U+0001..U+001F, U+F020..U+F027 for " * : < > ? \ |), and mapped back
// wherever a name is compared; those clients also substitute U+F028 and U+F029 for a space and a
// full stop, which are mapped back but never made here. The SMB server names items this way and
// the application shows a name it cannot show as it is in the same form, so both agree on it.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelk::platform {

// The name with every character SMB refuses replaced by its substitute.
std::string to_private_use(std::string_view name);
// Every substitute back to the character it stands for.
std::string from_private_use(std::string_view name);
// Decodes the UTF-8 character at `i` and moves `i` past it; a broken byte is answered as itself.
char32_t next_char(std::string_view s, size_t& i);

}  // namespace pelk::platform
