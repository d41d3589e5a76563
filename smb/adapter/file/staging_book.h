// What the write path keeps in a scratch copy's staging session so that a long save can be staged
// while it is still written: the end of the prefix written without gaps, the writes that landed
// beyond it waiting for the gap to fill, and where a write or a truncation makes the prefix
// already offered to the daemon unusable (the session is then given up, and the commit reads the
// whole file).
//
// Thread-safety: the caller holds the Stager's lock (taken inside the copy's commit lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "smb/adapter/staging/stager.h"

namespace pelk::smb::adapter {

// More waiting ranges than this give the session up.
inline constexpr size_t kMostWaitingRanges = 4096;

// A write of `count` bytes at `offset` went into the copy.
void note_write(Stager& stager, uint64_t offset, uint64_t count);
// The copy was cut or grown to `size` bytes.
void note_truncate(Stager& stager, uint64_t size);

}  // namespace pelk::smb::adapter
