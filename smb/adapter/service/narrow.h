// Narrowing a file that others could read to 0600: the service's log and the share password name
// paths and hold a secret. The file is opened without following a link, checked and changed
// through that descriptor, so a link planted in its place changes nothing.
//
// Thread-safety: no shared state.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace pelk::smb::adapter {

// When the file's mode gives its group or others any access, sets it to 0600 and answers the
// former permission bits (mode & 0777); otherwise, or when the file cannot be opened (missing, a
// link, unreadable), answers none. A failure to change the mode is not reported.
std::optional<mode_t> narrow(const std::string& path);

}  // namespace pelk::smb::adapter
