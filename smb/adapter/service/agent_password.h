// The share password of the service's one SMB user, kept in smb/pass in the group container;
// the application reads the same file to mount the shares, so a password once written is never
// changed while it is valid (changing it unmounts every live volume).
//
// Written: 32 lower-case hex digits of 16 random bytes, no line feed, 0600, replaced durably so a
// crash mid-write leaves the old file or the new one, never a torn or empty one. Accepted: any
// UTF-8 text that, trimmed of white space at both ends, holds at least 16 bytes. The file is never
// read or written through a link; its folder is kept 0700.
//
// Thread-safety: no shared state; start-up calls it once on its one thread.
#pragma once

#include <cstddef>
#include <string>

#include "platform/io_error.h"

namespace pelk::smb::adapter {

inline constexpr size_t kShortestPassword = 16;

// The password: the file's (narrowed to 0600 with its line when others could read it), or a new
// one written in its place when the file is missing, unreadable, not UTF-8 or too short. Errors:
// the folder cannot be made private, or the new password cannot be written.
IoResult<std::string> agent_password(const std::string& path);

}  // namespace pelk::smb::adapter
