/*
 * Turns a program's path into the folder of the copy it belongs to, and leaves the Applications
 * question to AppMove.
 */
#include "app/spine/links/this_copy.h"

#include <climits>
#include <cstdlib>

#include "app/spine/links/app_move.h"
#include "platform/files.h"

namespace pelk::spine {

std::optional<std::string> copyFolderOfProgram(const std::string& program) {
  char buf[PATH_MAX];
  // realpath fails for a path that does not exist, which becomes nullopt here.
  if (!::realpath(program.c_str(), buf)) return std::nullopt;
  return platform::folder_of(platform::folder_of(buf));
}

std::optional<std::string> thisCopyFolder() { return copyFolderOfProgram("/proc/self/exe"); }

bool runsOutsideApplications(const std::string& copy_folder, const std::string& home) {
  return AppMove::needsMove(copy_folder, home);
}

}  // namespace pelk::spine
