/*
 * Resolves a tool's name to a file by trying a colon-separated list of folders from front to back.
 */
#include "platform/desktop/program_path.h"

#include <unistd.h>

#include <cstdlib>

namespace pelk::desktop {

std::optional<std::string> findProgram(std::string_view program, std::string_view searchPath) {
  if (program.empty()) return std::nullopt;
  // Returned without a check that the file exists, so starting it can still fail.
  if (program.find('/') != std::string_view::npos) return std::string(program);
  while (!searchPath.empty()) {
    const size_t colon = searchPath.find(':');
    const std::string_view folder = searchPath.substr(0, colon);
    // "/a::/b" yields "/a", an empty entry and "/b"; with no colon left, the rest becomes empty
    // and the loop ends.
    searchPath = colon == std::string_view::npos ? std::string_view() : searchPath.substr(colon + 1);
    if (folder.empty()) continue;
    std::string candidate = std::string(folder) + "/" + std::string(program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string processSearchPath() {
  const char* path = std::getenv("PATH");
  return path ? path : "/usr/local/bin:/usr/bin:/bin";
}

}  // namespace pelk::desktop
