// The name in an actor label, the text the daemon keeps of who deleted or replaced an item. The
// labels this system sends are a device's name, ", " and the moment ("Studio, 2024-03-03
// 16.05.00"); a person's name or a bare device name comes as it is.
//
// Thread-safety: a pure function.
#pragma once

#include <string>
#include <string_view>

namespace pelk::app {

// The label trimmed, without a stamp that follows a comma ("Studio"); a comma not followed by a
// date stays ("Smith, Jones"). Empty when nothing names anyone: a blank label, a bare stamp, or
// "unknown", which the daemon writes when a change came without a name.
std::string actorName(std::string_view label);

}  // namespace pelk::app
