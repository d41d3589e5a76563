// Where a copy of the application stands: the two Applications folders of this desktop
// ("/opt/pelkDrive" and "~/.local/opt/pelkDrive"), and the comparison that keeps a link from being
// handed back to the copy it came from. Paths are standardized lexically ("//", "." and ".."
// folded, no trailing slash) without touching the file system.
// Thread-safety: pure functions; any thread.
#pragma once

#include <optional>
#include <string>

namespace pelk::spine {

inline constexpr const char* kSystemApplications = "/opt/pelkDrive";
// Under the person's home folder.
inline constexpr const char* kHomeApplications = ".local/opt/pelkDrive";

std::string standardizedPath(const std::string& path);

namespace AppMove {

// True when the standardized copy folder is neither at nor inside "/opt/pelkDrive" or the
// standardized home followed by "/.local/opt/pelkDrive".
bool needsMove(const std::string& copy_folder, const std::string& home);

// None without a candidate; the candidate without another; none when both standardize to the same
// path; else the candidate.
std::optional<std::string> unlessSame(const std::optional<std::string>& candidate,
                                      const std::optional<std::string>& other);

}  // namespace AppMove

}  // namespace pelk::spine
