// The reader of the SMB server's `landings` board: one line per save still landing, seven fields
// split at tabs (the seventh keeps any further tabs): share, file id, size, prepared bytes, state
// word, name, reason. A line with fewer fields, a number field that is not unsigned decimal or an
// unknown state word is skipped; a board that is missing, unreadable or not UTF-8 has no lines.
// Reading the file, a kept copy's line also takes when the copy was saved from the copy itself.
//
// Thread-safety: pure functions; readLandings reads the file once, on the caller's thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/models/transfer.h"

namespace pelk::app::models {

std::vector<LandingLine> parseLandings(std::string_view text);
std::vector<LandingLine> readLandings(const std::string& path);

}  // namespace pelk::app::models
