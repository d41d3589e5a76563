/*
 * Checks a new share in stages and touches the share map only when all have passed; the insertion
 * itself detects a duplicate. The first failure is the one reported.
 */
#include "smb/server/state/config_handle.h"

#include <algorithm>
#include <string>

#include "smb/server/state/smb_server_builder.h"

namespace pelk::smb {

Result<void, ConfigError> validate_share_name(std::string_view name) {
  constexpr std::string_view kIpc = "ipc$";
  // The size test comes first, so std::equal cannot run past the constant; only the given name
  // needs lowering.
  bool ipc = name.size() == kIpc.size() && std::equal(name.begin(), name.end(), kIpc.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
             });
  if (ipc) return Err(ConfigError{ConfigError::Kind::ReservedShareName, std::string(name)});
  return {};
}

Result<void, ConfigError> ConfigHandle::add_share(Share share) const {
  using Kind = ConfigError::Kind;
  PELK_TRY(validate_share_name(share.name));
  if (share.access != ShareAccess::Restricted && !share.users.empty()) {
    return Err(ConfigError{Kind::PublicMixedWithUsers, share.name});
  }
  {
    // The block ends this read lock before the share map is changed.
    auto users = state_->users.read();
    for (const auto& u : share.users) {
      if (u.empty()) return Err(ConfigError{Kind::EmptyUserName, {}});
      if (is_reserved_user_name(u)) return Err(ConfigError{Kind::ReservedUserName, u});
      if (!users->contains(u)) return Err(ConfigError{Kind::UnknownUser, u});
    }
  }
  // Copied because the share is moved into the insertion, and a duplicate's error still needs the
  // name.
  std::string name = share.name;
  if (!state_->shares.insert(ShareBindings::from_share(std::move(share)))) {
    return Err(ConfigError{Kind::DuplicateShare, name});
  }
  return {};
}

}  // namespace pelk::smb
