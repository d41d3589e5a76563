// The scratch folder of a share, where the copies of files being written through it live: for a
// drive's share, the folder named by the drive id's last eight characters inside the scratch
// root; for the share without a drive, the scratch root itself. The copies hold a person's bytes,
// so every folder made here is 0700 whatever the umask, and a drive's folder that an earlier run
// left wider is narrowed to 0700. A scratch root that already exists is left as it is: it may be
// a folder the person named (PELK_SMB_SCRATCH) that others use too.
//
// Thread-safety: no shared state.
#pragma once

#include <optional>
#include <string>

#include "platform/io_error.h"

namespace pelk::smb::adapter {

// The folder's path once it exists; the error of the step that failed otherwise.
IoResult<std::string> make_share_scratch(const std::string& scratch_root, const std::optional<std::string>& drive_id);

}  // namespace pelk::smb::adapter
