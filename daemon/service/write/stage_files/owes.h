// Whether a file in a staging folder still owes a save of one item of one drive: an intent
// (".land") for that item, or a note (".txt") of a save parked for it while the parked copy
// (".part" beside it) is still there. It keeps publication from showing an item created empty
// while its content is still on its way. A file that cannot be read or parsed owes nothing.
//
// Thread-safety: reads the file system only; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelk::service::stage_files {

bool owes(const std::string& path, uint64_t item, std::string_view drive);

}  // namespace pelk::service::stage_files
