// A copy of a save still landing, for a handle whose first write starts from its bytes: a
// copy-on-write clone where the file system shares extents, else a whole copy. The copy is new
// (made exclusively) and 0600.
//
// Thread-safety: no shared state.
#pragma once

#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace pelk::smb::adapter {

inline constexpr std::string_view kCloned = "cloned";
inline constexpr std::string_view kCopiedWhole = "copied whole, because this disk cannot clone";

// "cloned" or "copied whole, because this disk cannot clone", or the error (a path holding a NUL
// byte is one).
IoResult<std::string> clone_or_copy(const std::string& source, const std::string& destination);

}  // namespace pelk::smb::adapter
