// The move block of op 51, after the storage disk's own block: whether the drive's offline files
// are moving, why a move waits, where from and to, and how far it has come. In order: u8 moving
// (0 no move, 1 moving with nothing to report, 2 waiting, stopped or reporting); u8 pause (none 0,
// destination away 1, source away 2, full 3, copy failed 4, source unreadable 5, another Mac's
// saves 6, unmovable 7); u64 figure (MB for full, files for unmovable, else 0); texts from,
// fromPath, toPath; u64 moved; u64 toMove.
#pragma once

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/result.h"

namespace pelk::service::moving {

// The block for the drive, or the error of reading its storage record.
Result<wire::Bytes, std::string> move_block(Daemon& drive);

}  // namespace pelk::service::moving
