/*
 * Takes the drive id out of a provider domain, refusing one of the wrong shape, and joins a
 * drive's socket name to its container folder.
 */
#include "extensions/provider/core/drive_domain.h"

#include "app/spine/evict/domain_manager.h"
#include "platform/paths.h"

namespace pelk::provider {

std::optional<std::string> driveIDFromDomain(std::string_view domain) {
  constexpr std::string_view kAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";
  const std::string_view prefix = spine::kDriveDomainPrefix;
  if (!domain.starts_with(prefix)) return std::nullopt;
  const std::string_view id = domain.substr(prefix.size());
  if (id.size() != 26) return std::nullopt;
  for (char c : id) {
    if (kAlphabet.find(c) == std::string_view::npos) return std::nullopt;
  }
  return std::string(id);
}

std::string driveSocketPath(const std::string& container, std::string_view driveID) {
  // Trailing slashes are dropped so the join adds exactly one: "/srv/group/" becomes "/srv/group"
  // first. A lone "/" is left as it is.
  std::string folder = container;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/" + platform::drive_socket_name(driveID);
}

}  // namespace pelk::provider
