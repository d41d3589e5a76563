// The failures of the logon and signing steps: the Auth and Crypto cases of ProtoError, each with
// one fixed text.
#pragma once

#include <string>
#include <string_view>

#include "smb/protocol/proto_error.h"

namespace pelk::smb {

inline Failure<ProtoError> auth_failure(std::string_view text) { return Err(ProtoError::auth(std::string(text))); }
inline Failure<ProtoError> crypto_failure(std::string_view text) { return Err(ProtoError::crypto(std::string(text))); }

}  // namespace pelk::smb
