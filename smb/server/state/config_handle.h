// ConfigHandle: changes to a running server. add_share makes a share reachable at once: a
// connection already open finds it at its next TREE_CONNECT. Nothing is partly applied: a refused
// share leaves the share map as it was.
//
// Thread-safety: any threads, while the server runs.
#pragma once

#include <memory>
#include <string_view>

#include "platform/result.h"
#include "smb/server/state/config_error.h"
#include "smb/server/state/server_state.h"
#include "smb/server/state/share.h"

namespace pelk::smb {

// Refuses "IPC$" in any mix of ASCII case ("share name `{}` is reserved", the name as given);
// accepts every other name, the empty one included.
Result<void, ConfigError> validate_share_name(std::string_view name);

class ConfigHandle {
 public:
  explicit ConfigHandle(std::shared_ptr<ServerState> state) : state_(std::move(state)) {}

  // The name's check; users on a public share; each listed user named, not reserved and one of the
  // server's; then, under the share map's lock, a share of the same key refuses it.
  Result<void, ConfigError> add_share(Share share) const;

 private:
  std::shared_ptr<ServerState> state_;
};

}  // namespace pelk::smb
