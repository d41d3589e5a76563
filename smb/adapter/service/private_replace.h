// Replacing a small private file so that a crash at any moment leaves either its old bytes or its
// new bytes under its name: the new bytes go to a temporary beside it (made exclusively, never
// through a link, 0600 whatever the umask), are flushed to the device, renamed into place, and
// the folder is flushed so the rename itself survives a power cut.
//
// Thread-safety: no shared state; two writers of one path each use a temporary of their own and
// the last rename wins.
#pragma once

#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace pelk::smb::adapter {

// Errors are those of the steps (the temporary is removed when one fails before the rename). A
// failing folder flush after the rename says "{path} is in place, but its folder could not be
// flushed ({why}), so a power cut can still undo it".
IoResult<void> replace_private_file(const std::string& path, std::string_view bytes);

// Whether a folder entry is a temporary replace_private_file made for target_name.
bool is_private_temporary(std::string_view entry, std::string_view target_name);

}  // namespace pelk::smb::adapter
