// The name a save takes when it moves into another folder: its own stem S first ("S.part"), then
// "S-m1.part" up to "S-m999.part", so a save never lands on top of one that is there already.
// What makes a name free is the caller's: for an intent, neither the copy nor its ".land"; for a
// parked save, no copy and no note other than its own.
//
// Thread-safety: no shared state.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace pelk::smb::adapter {

// The highest number a moved name may carry.
inline constexpr int kMovedNames = 999;

// The first candidate ".part" path in `folder` for which `free` answers true, or "no free name in
// {folder}".
IoResult<std::string> free_name(const std::string& folder, std::string_view stem,
                                const std::function<bool(const std::string& part)>& free);

}  // namespace pelk::smb::adapter
