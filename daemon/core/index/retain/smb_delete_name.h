// The names a file is renamed to over SMB as part of deleting it: ".smbdelete", three letters, and
// a run of hexadecimal digits, sometimes followed by "4.4". A rename the share adapter marks as a
// deletion, to such a name, is a delete of the file under the name it had.
//
// Thread-safety: pure; callable from any thread.
#pragma once

#include <string_view>

namespace pelk::retain {

bool is_smb_delete_name(std::string_view name);

}  // namespace pelk::retain
