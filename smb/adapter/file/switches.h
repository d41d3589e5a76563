// The environment switches the file handle reads. A switch is on when its variable exists,
// whatever its value; each is read once per process, on first use.
//
// Thread-safety: any threads.
#pragma once

namespace pelk::smb::adapter {

// PELK_SMB_NO_OP_CHILD: look names up by listing the whole folder, never with operation 32.
bool no_op_child();
// PELK_SMB_NO_EARLY_FLUSH: never flush a long save's scratch copy while it is still written.
bool no_early_flush();

}  // namespace pelk::smb::adapter
