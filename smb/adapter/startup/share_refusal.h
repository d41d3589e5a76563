// Whether the server would refuse a planned share, asked before anything is stood up for it: a
// name the server keeps for itself ("IPC$"), a name whose share key another share of this run
// holds already, or a drive id that cannot name its socket and scratch folder. One such drive must
// not stop the service (the server's build refuses the whole configuration for one bad share, and
// the login agent would be restarted into the same refusal forever); it is left out with its line
// and the others are served.
//
// Thread-safety: no shared state.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "smb/adapter/service/claims.h"

namespace pelk::smb::adapter {

// Share keys (share_key) of the shares this run serves or has planned.
using ShareKeys = std::set<std::string>;

// The server's refusal text for the share, or none: "share name `{}` is reserved", "duplicate
// share `{}`", or the drive id's problem.
std::optional<std::string> share_refusal(const std::string& name, const std::optional<DriveRecord>& drive,
                                         const ShareKeys& keys);

// "pelkos-smb: {name}: the daemon opened it but it is NOT served: {why}; restart the adapter with
// no share mounted to serve it"
void say_not_served(const std::string& name, const std::string& why);

}  // namespace pelk::smb::adapter
