/*
 * Gives each reason for refusing a server description its sentence, filling in the share or user
 * name where the reason has one.
 */
#include "smb/server/state/build_error.h"

#include <fmt/format.h>

namespace pelk::smb {

std::string BuildError::message() const {
  switch (kind) {
    case Kind::MissingListenAddr: return "listen address must be set";
    case Kind::DuplicateShare: return fmt::format("share `{}` is declared more than once", name);
    case Kind::PublicMixedWithUsers:
      return fmt::format("share `{}` mixes .public()/.public_read_only() with explicit .user(...) entries", name);
    case Kind::DoublePublic: return fmt::format("share `{}` calls `.public*()` more than once", name);
    case Kind::UnknownUser: return fmt::format("share `{}` references unknown user `{}`", name, user);
    case Kind::DuplicateUser: return fmt::format("user `{}` is registered twice", name);
    case Kind::ReservedUserName:
      return fmt::format("user name `{}` is reserved (use .public()/.public_read_only() for anonymous)", name);
    case Kind::EmptyUserName: return "user name must be non-empty";
  }
  // Reached only when kind holds a value outside the enumeration, since each named case returns
  // above.
  return "";
}

}  // namespace pelk::smb
