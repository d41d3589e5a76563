/*
 * Turns a refusal's kind into its sentence, quoting the stored name except where the user name was
 * empty.
 */
#include "smb/server/state/config_error.h"

#include <fmt/format.h>

namespace pelk::smb {

std::string ConfigError::message() const {
  switch (kind) {
    case Kind::UnknownUser: return fmt::format("user `{}` does not exist", name);
    case Kind::UnknownShare: return fmt::format("share `{}` does not exist", name);
    case Kind::DuplicateShare: return fmt::format("duplicate share `{}`", name);
    case Kind::PublicMixedWithUsers: return fmt::format("share `{}` mixes public mode with explicit users", name);
    case Kind::ReservedUserName: return fmt::format("user name `{}` is reserved", name);
    case Kind::EmptyUserName: return "user name must be non-empty";
    case Kind::ReservedShareName: return fmt::format("share name `{}` is reserved", name);
  }
  // The switch covers every enumerator, so only a value outside the enum gets here.
  return "";
}

}  // namespace pelk::smb
