// Comparing names the protocol matches without regard to ASCII case (the IPC$ share, the pipe
// name): only A-Z and a-z fold; every other byte must be equal.
// Thread-safe: no state.
#pragma once

#include <string_view>

namespace pelk::smb {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace pelk::smb
