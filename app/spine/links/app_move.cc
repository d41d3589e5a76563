/*
 * Compares paths as text after bringing them to one spelling. standardizedPath splits at slashes,
 * folds the parts and joins them again; the AppMove functions pass their varying paths through it
 * first, since a plain string comparison would take "/a//b" and "/a/b" for two places.
 */
#include "app/spine/links/app_move.h"

#include <vector>

namespace pelk::spine {

std::string standardizedPath(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // ".." takes back the part before it. With none left, an absolute path drops it and a
      // relative one keeps it: "/a/../../b" gives "/b", "a/../../b" gives "../b".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

namespace AppMove {
namespace {
bool atOrIn(const std::string& path, const std::string& folder) {
  // The slash after the prefix matters: without it "/opt/pelkDrive2" would count as inside
  // "/opt/pelkDrive".
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}
}  // namespace

bool needsMove(const std::string& copy_folder, const std::string& home) {
  const std::string path = standardizedPath(copy_folder);
  // The outer pass folds the double slash that a home of "/" would leave.
  const std::string in_home = standardizedPath(standardizedPath(home) + "/" + kHomeApplications);
  return !atOrIn(path, kSystemApplications) && !atOrIn(path, in_home);
}

std::optional<std::string> unlessSame(const std::optional<std::string>& candidate,
                                      const std::optional<std::string>& other) {
  if (!candidate) return std::nullopt;
  if (!other) return candidate;
  if (standardizedPath(*candidate) == standardizedPath(*other)) return std::nullopt;
  return candidate;
}

}  // namespace AppMove
}  // namespace pelk::spine
