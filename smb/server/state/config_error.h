// ConfigError: why a change to the running server was refused; each case has one sentence naming
// what it concerns. A plain value.
#pragma once

#include <string>

namespace pelk::smb {

struct ConfigError {
  enum class Kind {
    UnknownUser,
    UnknownShare,
    DuplicateShare,
    PublicMixedWithUsers,
    ReservedUserName,
    EmptyUserName,
    ReservedShareName,
  };
  Kind kind = Kind::UnknownShare;
  std::string name;

  std::string message() const;
  bool operator==(const ConfigError&) const = default;
};

}  // namespace pelk::smb
