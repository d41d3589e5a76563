/*
 * Claims the group container from macOS at start-up and words the outcome as one log line. The
 * one-argument form looks up the user's home in the user database and hands it to the two-argument
 * form, which does the comparing, claiming and wording.
 */
#include "smb/adapter/service/container_claim.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files.h"

namespace pelk::smb::adapter {

std::optional<std::string> real_home() {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    // Doubling stops at 1 MiB: from 4096 bytes that is eight doublings, after which ERANGE falls
    // through to the check below and counts as no home.
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
    // Copied out because pw_dir points into buffer, which ends with this call.
    return std::string(found->pw_dir);
  }
}

std::optional<std::string> claim_group_container(const platform::Places& places) {
  return claim_group_container(places, real_home());
}

std::optional<std::string> claim_group_container(const platform::Places& places,
                                                 const std::optional<std::string>& home) {
  // This check must stay ahead of claim_group, so that an unknown or different home returns before
  // anything is claimed.
  if (!home || !platform::same_path_text(places.home(), *home)) return std::nullopt;
  auto claimed = places.claim_group();
  if (!claimed) {
    return std::string("macOS returned no app group container; every access there may ask the person for App Data access");
  }
  if (platform::same_path_text(*claimed, places.group())) {
    return "claimed the app group container from macOS (" + *claimed + ")";
  }
  return "macOS placed the app group container at " + *claimed + ", not " + places.group() +
         " where this process looks; every access there may ask the person for App Data access";
}

}  // namespace pelk::smb::adapter
