// The scratch folder of a drive inside the scratch root: named by the last 8 characters of the
// drive id (the whole id when it is shorter).
//
// Thread-safety: pure function.
#pragma once

#include <string>
#include <string_view>

namespace pelk::smb::adapter {

std::string drive_folder(std::string_view scratch_root, std::string_view drive);

}  // namespace pelk::smb::adapter
