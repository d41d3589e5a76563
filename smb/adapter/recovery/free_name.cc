/*
 * Builds candidate paths in number order and answers the first one that the caller's test accepts,
 * or an error.
 */
#include "smb/adapter/recovery/free_name.h"

#include <fmt/format.h>

#include "platform/files.h"

namespace pelk::smb::adapter {

IoResult<std::string> free_name(const std::string& folder, std::string_view stem,
                                const std::function<bool(const std::string& part)>& free) {
  // The bound is inclusive: n = 0 is the plain stem, so up to 1000 candidates are tried.
  for (int n = 0; n <= kMovedNames; ++n) {
    std::string part =
        platform::join(folder, n == 0 ? fmt::format("{}.part", stem) : fmt::format("{}-m{}.part", stem, n));
    if (free(part)) return part;
  }
  return Err(IoError::other(fmt::format("no free name in {}", folder)));
}

}  // namespace pelk::smb::adapter
