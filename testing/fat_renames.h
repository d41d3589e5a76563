// The rename calls of a volume with neither an exclusive rename nor hard links (the FAT family on
// some systems), for tests on a kernel that mounts no such volume. Names are looked up first, as a
// kernel does: a missing source or target folder answers ENOENT. Otherwise the exclusive rename
// answers EINVAL and a hard link EPERM, and nothing changes. Thread-safe: no state.
#pragma once

#include "platform/files.h"

namespace pelk::testing {

const platform::RenameCalls& fat_family_renames();

}  // namespace pelk::testing
