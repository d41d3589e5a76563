// A build the updater staged and left waiting beside the installed copy: the download in progress
// and the checked folder the hand-over would exchange with the copy. Either left after an attempt
// that did not hand over could be put in place later without the swap's stages, so the put-back
// and the take-over's gate remove them. One owned by another account (root's, staged for a copy
// under /opt) is beyond this one and is reported for an administrator to remove.
//
// Thread-safety: plain functions; removeLeftoverInstallerJobs touches the file system and is
// called off the GUI thread.
#pragma once

#include <sys/types.h>

#include <array>
#include <string>

#include "app/updates/swap_records.h"

namespace pelk::app::updates {

// Beside `copy`: ".pelkDrive.staged.download" (the fetch still under way), then ".pelkDrive.staged".
std::array<std::string, 2> installerJobLabels(const std::string& copy);

// Removes each waiting path of ours; `ok` naming what went (or that nothing waited), `failed` with
// a line for each path that stays.
StageOutcome removeLeftoverInstallerJobs(const std::string& copy, uid_t uid);

}  // namespace pelk::app::updates
