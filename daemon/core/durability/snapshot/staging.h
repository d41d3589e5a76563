// The private folder in the drive root where a restore writes and checks a candidate's plaintext
// database before installing it, and the removal of such folders: they hold plaintext index
// metadata, so a failure to remove one is said, never hidden.
//
// Thread-safety: plain functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace pelk::snapshot {

// Entries of the drive root with this prefix are staging folders.
inline constexpr std::string_view kStagingPrefix = ".restore-";

// 8 bytes of random() (random_bytes.h), which names a staging folder.
IoResult<std::array<uint8_t, 8>> random();
// Makes "{root}/.restore-{16 hex digits}" with mode 0700 (not recursive) and answers its path.
IoResult<std::string> make_staging_folder(const std::string& root);
// Whether a drive root entry's name is a staging folder's (at least 9 characters, the prefix).
bool is_staging_name(std::string_view name);
// Removes the folder with everything in it. A failure other than "not found" writes "pelkos: could
// not remove {label} at {path}: {error}; it holds plaintext index metadata" and is otherwise
// ignored.
void remove_private_copy(const std::string& path, std::string_view label);

}  // namespace pelk::snapshot
