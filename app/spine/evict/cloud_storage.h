// What File Provider domains of the suite left materialized on disk: the folders directly under
// the home folder's "Library/CloudStorage" whose names begin "pelkOS-". Absent on desktops here,
// where the answer is 0.
// Thread-safety: any thread; it reads the file system only.
#pragma once

#include <cstdint>
#include <string>

namespace pelk::spine {

// The allocated bytes of the regular files inside those folders (links are not followed); 0 when
// "Library/CloudStorage" cannot be listed.
uint64_t legacyStorageBytes(const std::string& home);

}  // namespace pelk::spine
