// share_key: the key under which the server matches share names, so names that differ only in
// case or Unicode normalization are one share: full Unicode upper-casing, then NFC.
// Thread-safe: no state.
#pragma once

#include <string>
#include <string_view>

namespace pelk::smb {

std::string share_key(std::string_view name);

}  // namespace pelk::smb
