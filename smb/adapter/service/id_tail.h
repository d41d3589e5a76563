// The id tail of a drive: the last eight characters (Unicode scalar values) of its id, or the
// whole id when it has eight or fewer. It names a drive's share when its label cannot, and tells
// apart drives whose labels clash.
//
// Thread-safety: no state.
#pragma once

#include <string>
#include <string_view>

namespace pelk::smb::adapter {

std::string id_tail(std::string_view drive_id);

}  // namespace pelk::smb::adapter
