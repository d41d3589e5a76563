// The private-use substitutes of names SMB cannot carry as they are live in the platform layer,
// which the application shares; the adapter keeps its names for them.
//
// Thread-safety: pure functions.
#pragma once

#include "platform/private_use.h"

namespace pelk::smb::adapter {

using platform::from_private_use;
using platform::next_char;
using platform::to_private_use;

}  // namespace pelk::smb::adapter
