// The quarantine folder: "unreconciled/{unix seconds}" in the drive root, where a rebuild moves the
// index that would not open and the block files the new index does not know, with a file that
// tells a person what they are. Nothing in the system reads or removes it.
//
// Thread-safety: free functions.
#pragma once

#include <cstdint>
#include <string>

#include "daemon/core/durability/rebuild/rebuilt.h"
#include "platform/io_error.h"

namespace pelk::rebuild {

inline constexpr const char* kQuarantine = "unreconciled";
inline constexpr const char* kReportName = "WHAT-THIS-IS.txt";

// Makes "unreconciled" and its folder for `now_secs` (0 before 1970) as needed; answers its path.
IoResult<std::string> quarantine_dir(const std::string& root, int64_t now_secs);

// The text of the explanation file for a set-aside folder.
std::string report_text(const SetAside& set_aside);
// Writes it into the folder, replacing an earlier one (plainly: the moves are what must last).
IoResult<void> report(const SetAside& set_aside);

}  // namespace pelk::rebuild
