// The size of a file at a local path under a mounted share, found the way the extension matches
// names: the extension holds every path composed (NFC), while the share shows each name in the
// form it was saved in, so a name saved decomposed, or part composed and part not, is not there
// under its composed spelling. A path that is not there as written is followed folder by folder,
// each name compared composed with the folder's own entries; an entry spelled exactly as asked
// wins over one that is only canonically equal.
//
// Thread-safety: no state; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::finder {

// None when no file answers to the path or it cannot be read.
std::optional<uint64_t> localFileSize(const std::string& path);

}  // namespace pelk::finder
