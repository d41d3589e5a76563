// Scratch folders earlier runs left: once every share of this run has resumed its saves, each
// share's scratch folder, and in bench mode without PELK_SMB_SCRATCH every "pelkos-smb-<pid>"
// folder of the temporary folder whose process has ended, is reclaimed (reclaim.h); saves parked
// in one are said, and an ended run's folder holding nothing parked is removed with its recovery
// folder when both are empty. The temporary folder is shared by every account: an ended run's
// folder is touched only when it is a real folder of ours that only we can use (scratch_root.h),
// and no link is ever followed, so nobody can point the tidying at a folder of theirs.
//
// Thread-safety: no shared state; start-up runs it on its one thread. Its file work blocks.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace pelk::smb::adapter {

// Whether a process of that id still runs: a signal-0 probe that fails with anything but EPERM
// says it has ended.
using ProcessAlive = std::function<bool(pid_t)>;
bool process_alive(pid_t pid);

// The folders of ended runs in `temp_folder`: names "pelkos-smb-" and a decimal id above 0 that fits
// a signed 32-bit number (optional "+"), that are folders of ours alone, whose process has ended;
// in the folder's listing order.
std::vector<std::string> ended_run_folders(const std::string& temp_folder, const ProcessAlive& alive = process_alive);

// Reclaims, says what is parked, and removes the ended runs' empty folders; the totals' lines at
// the end. `own` are this run's shares' scratch folders, in planned order, `ended` the folders of
// ended runs.
void tidy_scratch(const std::vector<std::string>& own, const std::vector<std::string>& ended);

}  // namespace pelk::smb::adapter
