// Which drive labels can be share names as they are. A label becomes a share name, a line in
// smb-shares and a field of smb-claims (both NUL-separated), and the name the application mounts:
// a label that no client could use, or that would break those files, is not taken as a name; the
// drive is named by its id tail instead, as a drive with no label is.
//
// A label is refused when it is not UTF-8, is "IPC$" in any mix of ASCII case (the server's own
// share), holds a control character (C0, DEL or C1, NUL among them), holds any of
// \ / : * ? " < > | [ ] + = ; , or is longer than 80 characters.
//
// Thread-safety: no state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pelk::smb::adapter {

inline constexpr size_t kLongestShareName = 80;

// Why the label cannot be a share name (a clause for a log line), or none when it can.
std::optional<std::string> share_name_problem(std::string_view label);

}  // namespace pelk::smb::adapter
