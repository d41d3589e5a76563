// What recovery asks of the files in a stage folder: the entries with one extension, the name of
// a file's partner (X.land beside X.part, N.txt beside N.part), whether a file is there at all or
// can be read, and the mode (0600) of a file that moves.
//
// Thread-safety: no shared state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"

namespace pelk::smb::adapter {

// The paths of the folder's entries whose extension is `extension` (without its dot), in directory
// order; none when the folder cannot be read.
std::optional<std::vector<std::string>> entries_with_extension(const std::string& folder, std::string_view extension);

// The path with its extension replaced (`extension` without its dot).
std::string with_extension(std::string_view path, std::string_view extension);
// The file's stem: its last component without the extension.
std::string stem_of(std::string_view path);

// Nothing stands at the path (lstat finds no such name). A name that cannot be looked at for any
// other reason counts as there, so nothing that may still hold bytes is taken for gone.
bool is_gone(const std::string& path);
// The size of the file when it can be opened for reading; none otherwise.
std::optional<uint64_t> readable_size(const std::string& path);
// Sets the file to 0600 through its descriptor, before it moves under another name; a file
// that cannot be opened is left as it is (the move that follows says what is wrong).
void narrow_private(const std::string& path);

// Replaces the file at path whole and durably with text: a 0600 temporary beside it, flushed,
// renamed over it, and the folder flushed.
IoResult<void> replace_private(const std::string& path, std::string_view text);

}  // namespace pelk::smb::adapter
