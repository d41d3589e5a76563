// Making a daemon socket path connectable: a unix-socket address is taken to hold at most 103
// bytes of path (Linux would hold 107; the smaller limit is kept so every platform behaves alike).
// A longer path is reached by moving the process's working directory to its folder and
// connecting by the bare file name.
//
// Thread-safety: the working directory is process-wide. Start-up calls this on its one thread;
// the new-drive task may call it later, and every relative socket path of the service resolves
// against the directory it leaves.
#pragma once

#include <cstddef>
#include <string>

#include "platform/io_error.h"

namespace pelk::smb::adapter {

inline constexpr size_t kSunPathHolds = 103;

// The path to connect to: the path itself when it is at most 103 bytes, else its file name
// relative to the new working directory (with one line saying so). Errors: the working
// directory cannot be read or changed; "{} does not name a socket in a directory"; "{} is {}
// bytes and sun_path holds 103; even its file name does not fit".
IoResult<std::string> reachable_socket(std::string path);

}  // namespace pelk::smb::adapter
