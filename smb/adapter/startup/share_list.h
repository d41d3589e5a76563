// The share list `smb-shares` in the support folder: which SMB share serves each drive id. The
// application mounts a drive only when it finds the drive's id there. The file holds, per entry in
// ascending byte order of the drive id, the drive id, one NUL, the share name, one NUL; nothing
// else (an empty list is an empty file). It is written whole under "smb-shares.next" (created
// afresh 0600 whatever the mask, never through a link) and renamed over the list, without a flush:
// a list lost to a power cut is written again at the next start.
//
// Thread-safety: no shared state; start-up, then the new-drive task, writes it.
#pragma once

#include <map>
#include <string>

namespace pelk::smb::adapter {

// Drive id -> share name.
using ShareList = std::map<std::string, std::string>;

std::string share_list_bytes(const ShareList& list);

// Writes the list to `path`; a failure is said ("could not write ...") and leaves the file as it was.
void publish_shares(const std::string& path, const ShareList& list);

// Empties the list in the support folder, so the application mounts nothing this run does not serve.
void forget_last_run_shares(const std::string& support_folder);

}  // namespace pelk::smb::adapter
