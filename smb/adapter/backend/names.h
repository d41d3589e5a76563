// The name rules the share backend judges new names by, beside the Windows-name problems of the
// drive index: the key names are compared by (private-use substitutes mapped back, then the
// drive's fold), the folders applications save through, and the sibling a temporary, lock or
// auto-save name inherits its fault from.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelk::smb::adapter::names {

// U+F001..U+F01F back to U+0001..U+001F, U+F020..U+F029 back to " * : < > ? \ | space full stop.
std::string unmap_private_use(std::string_view name);
// The name key: unmap_private_use, then the drive's fold key.
std::string key(std::string_view name);
// Equal bytes, or equal fold keys.
bool same_name(std::string_view a, std::string_view b);
// Whether applications save through a folder of this name ("(A Document Being Saved By …)", auto-save).
bool saves_through(std::string_view folder_name);
// The first candidate whose problem `name` inherits, or none.
std::optional<std::string> inherited_from(std::string_view name, std::span<const std::string> candidates);
// A name the system's SMB client gives a file it deletes while it is open: ".smbdelete", three
// bytes 0x41..0x7A, hexadecimal digits (a final "4.4" set aside).
bool is_deletion_name(std::string_view name);

}  // namespace pelk::smb::adapter::names
