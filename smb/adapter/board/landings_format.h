// The `landings` file's lines, which the application reads: one line per row, seven fields
// separated by one tab and ended by a line feed: share, file id, total, done, state, name, detail.
// Numbers are in decimal. The text fields are UTF-8 with every control character (U+0000 to
// U+001F and U+007F to U+009F, tab and line feed among them) written as a space, so a line always
// has exactly seven fields.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "smb/adapter/board/board_key.h"
#include "smb/adapter/board/board_row.h"

namespace pelk::smb::adapter {

// A text field as the file carries it: ill-formed UTF-8 as U+FFFD, each control character as one
// space.
std::string landings_field(std::string_view text);

// Appends the row's line, with `done` as its fourth field.
void append_landings_line(std::string& out, const BoardKey& key, const BoardRow& row, uint64_t done);

}  // namespace pelk::smb::adapter
