// The application's login item on this desktop: an XDG autostart entry,
// ${XDG_CONFIG_HOME:-~/.config}/autostart/pelkdrive.desktop. It counts as registered when the file
// exists and does not say Hidden=true. It is written whole to a neighbour file and renamed into
// place, so a reader never sees half an entry.
//
// Thread-safety: pure path arithmetic; the reads and writes touch only that file and its folder.
#pragma once

#include <optional>
#include <string>

namespace pelk::desktop {

// The entry's path from the environment's XDG_CONFIG_HOME and HOME (an empty or relative
// XDG_CONFIG_HOME is ignored, as the standard says).
std::string autostartEntryPath(const char* xdgConfigHome, const char* home);
// The entry's path for this process's environment.
std::string autostartEntryPath();

// The entry exists and is not hidden.
bool autostartRegistered(const std::string& path);

// Writes the entry that starts `program`; none on success, else why not (the error's description).
std::optional<std::string> writeAutostartEntry(const std::string& path, const std::string& program);

}  // namespace pelk::desktop
