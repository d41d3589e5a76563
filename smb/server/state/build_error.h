// BuildError: why a server description was refused; each case has one sentence, naming the share
// or user concerned. A plain value.
#pragma once

#include <string>

namespace pelk::smb {

struct BuildError {
  enum class Kind {
    MissingListenAddr,
    DuplicateShare,
    PublicMixedWithUsers,
    DoublePublic,
    UnknownUser,
    DuplicateUser,
    ReservedUserName,
    EmptyUserName,
  };
  Kind kind = Kind::MissingListenAddr;
  // The share or user concerned; for UnknownUser the share.
  std::string name;
  // For UnknownUser: the user.
  std::string user;

  std::string message() const;
  bool operator==(const BuildError&) const = default;
};

}  // namespace pelk::smb
