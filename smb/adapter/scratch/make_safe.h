// Making a save safe on this machine before it has landed: the scratch copy flushed to the device
// and an intent file (".land") beside it that promises the next start lands it. The intent reaches
// its name only by a rename after a full flush, so a reader never sees half of one, and the copy's
// intent-written flag says exactly whether one stands: a folder flush that fails after the rename
// takes the intent back again, and only when that removal fails too is the flag set (the next
// write's unpromise then tries the removal again).
//
// Thread-safety: no shared state beyond the copy's atomics; callers hold the copy's commit lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/io_error.h"
#include "smb/adapter/scratch/scratch.h"
#include "smb/protocol/smb_error.h"

namespace pelk::smb::adapter {

// The copy's path with its extension replaced by "land" (or "landing", the intent being written).
std::string intent_path(std::string_view copy_path);
std::string intent_temporary_path(std::string_view copy_path);

// Flushes the copy, then writes its intent: lines 1 to 6, the staging session when asked for and
// reusable (started, usable, not given up, staged to above 0), "unknown" when the outcome is. The
// base version is that of the copy, or the version its earlier landing already landed at.
// A full disk is DiskFull, any other failure Io. A save with a refused write standing is never
// promised: it answers that write's refusal again. `flush` stands in for the full flush (tests).
SmbResult<void> make_safe(Scratch& scratch, bool record_session, platform::FlushFn flush = nullptr);

// Durable replacement of the intent of the copy at copy_path: text to ".landing" (0600), full
// flush, rename onto ".land", full flush of the folder. Any failure removes ".landing" and answers
// the first error; a folder flush that fails after the rename also removes ".land" again (and
// flushes the folder), leaving it only when that removal fails.
IoResult<void> write_intent(const std::string& copy_path, std::string_view text, platform::FlushFn flush = nullptr);

// How many parked or kept copies (".part") the scratch folder's recovery folder holds; 0 when it
// cannot be read.
size_t parked(const std::string& scratch_folder);

}  // namespace pelk::smb::adapter
