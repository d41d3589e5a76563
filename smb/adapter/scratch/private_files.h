// Private files and folders of the scratch layer: scratch copies, intents, notes and kept copies
// hold a person's bytes or what is owed of them, so each is 0600 and each folder made here 0700,
// set through the descriptor, whatever the process's mask says.
//
// Thread-safety: no shared state.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/io_error.h"

namespace pelk::smb::adapter {

// open(2) of path with flags (O_CREAT among them), never through a symbolic link, then its mode
// set to exactly 0600.
IoResult<platform::Fd> open_private(const std::string& path, int flags);

// Writes text whole to path, created or truncated, 0600.
IoResult<void> write_private(const std::string& path, std::string_view text);

// Creates the folder and its missing parents (each 0700) and sets the folder itself to 0700, also
// when it was there before.
IoResult<void> make_private_folders(const std::string& path);

}  // namespace pelk::smb::adapter
