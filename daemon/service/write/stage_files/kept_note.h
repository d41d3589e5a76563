// The note beside a copy kept for the person in a "recovery" folder: a save that can never land
// (the drive has no file for it, or its intent names no drive or cannot be read). The app lists
// these; the daemon reads them as owing nothing.
//
// Thread-safety: pure function.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelk::service::stage_files {

// "kept for you: {name, control characters as spaces}\n", "file id {file id, 0 when none is
// known}, {size} bytes\n", the caller's paragraph, then the closing advice.
std::string kept_note(std::string_view name, uint64_t file_id, uint64_t size, std::string_view paragraph);

}  // namespace pelk::service::stage_files
