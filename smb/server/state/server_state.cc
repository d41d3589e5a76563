/*
 * Assembles the state the server's tasks share, turning the bindings into the keyed share map and
 * stamping the start time once.
 */
#include "smb/server/state/server_state.h"

#include "smb/protocol/filetime.h"

namespace pelk::smb {

ServerState::ServerState(ServerConfig config, ntlm::Users users,
                         std::vector<std::shared_ptr<ShareBindings>> bindings)
    : config(std::move(config)),
      users(std::move(users)),
      shares(std::move(bindings)),
      start_time(now_filetime()) {}

}  // namespace pelk::smb
