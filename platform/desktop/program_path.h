// Finding a program the way a shell does for a command name: a name holding "/" is a path and
// stands as it is; any other is the first executable file of that name in the folders of a
// PATH-style list. Empty entries are passed over rather than read as the current folder: a
// desktop program's current folder is wherever it was started from, never a place to find tools.
// Thread-safety: reads the file system only; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::desktop {

std::optional<std::string> findProgram(std::string_view program, std::string_view searchPath);

// The folders of this process's PATH, or "/usr/local/bin:/usr/bin:/bin" without one.
std::string processSearchPath();

}  // namespace pelk::desktop
