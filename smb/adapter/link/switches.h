// The environment switches the daemon link reads. A switch is on when its variable exists, whatever
// its value; each is read once per process, on first use.
//
// Thread-safety: any threads.
#pragma once

namespace pelk::smb::adapter {

// PELK_SMB_TIMING: write a timing line after every exchange with the daemon.
bool timing_on();
// PELK_SMB_NO_LAND: never hand a closing save to the background landing.
bool no_land();
// PELK_SMB_NO_FILE_ID: answer every file id as 0.
bool no_file_id();

}  // namespace pelk::smb::adapter
