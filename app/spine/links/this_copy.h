// This running copy of the application: the folder it was installed as (the parent of the
// "bin" folder that holds the running program), with symbolic links resolved, which names the
// copy's link socket; and whether that copy stands outside the Applications folders.
// Thread-safety: any thread.
#pragma once

#include <optional>
#include <string>

namespace pelk::spine {

// The real path of the running program's folder's parent; none when /proc/self/exe is unreadable.
std::optional<std::string> thisCopyFolder();
// The copy folder of a program path: the parent of its folder, with links resolved.
std::optional<std::string> copyFolderOfProgram(const std::string& program);

// AppMove::needsMove of this copy's folder and the home folder.
bool runsOutsideApplications(const std::string& copy_folder, const std::string& home);

}  // namespace pelk::spine
