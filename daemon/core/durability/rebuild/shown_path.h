// How the rebuild shows a path of the drive root in logs and notes: without the folders above the
// drive root, which name the person and their disks.
//
// Thread-safety: a pure function.
#pragma once

#include <string>
#include <string_view>

namespace pelk::rebuild {

// "<drive root>/" and the path from its last "unreconciled" component on, or only its last
// component when it has none: "<drive root>/unreconciled/1700000000", "<drive root>/index.sqlite".
std::string in_root(std::string_view path);

}  // namespace pelk::rebuild
