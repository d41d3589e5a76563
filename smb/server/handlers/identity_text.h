// How an identity reads in the log: "Anonymous", or the user and domain as the client sent them,
// quoted. Thread-safe: no state.
#pragma once

#include <string>

#include "smb/server/state/session.h"

namespace pelk::smb {

std::string identity_text(const Identity& id);

}  // namespace pelk::smb
