// SmbServerBuilder: the description of a server (where it listens, its users and passwords, its
// shares and limits), checked all at once into the server's shared state. Nothing is partly
// applied: a refused description makes no state. The server itself wraps the state
// (SmbServer::from_state); SmbServer::builder gives an empty builder.
//
// A password is turned into its NT hash as it is given; the builder never keeps it.
// Thread-safety: a builder belongs to one thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/ip/tcp.hpp>

#include "platform/result.h"
#include "smb/protocol/auth/ntlm.h"
#include "smb/server/state/build_error.h"
#include "smb/server/state/server_state.h"
#include "smb/server/state/share.h"

namespace pelk::smb {

// The name a server without a configured name or HOSTNAME gives itself.
inline constexpr std::string_view kDefaultServerName = "SMBSERVER";

class SmbServerBuilder {
 public:
  // Registers the user (kept in first-registration order); a second call with the same name
  // replaces the password.
  SmbServerBuilder& user(std::string name, std::string_view password);
  SmbServerBuilder& share(Share share);
  // Required.
  SmbServerBuilder& listen(asio::ip::tcp::endpoint address);
  SmbServerBuilder& server_name(std::string name);
  SmbServerBuilder& server_guid(std::array<uint8_t, 16> guid);
  SmbServerBuilder& max_read(uint32_t bytes);
  SmbServerBuilder& max_write(uint32_t bytes);

  // The checks, in order (the first failure ends the build): the user names, then each share
  // (its key seen before, a second public mode, unknown users, users on a public share), then the
  // listen address. Then the server name (the builder's, else a non-empty HOSTNAME, else
  // "SMBSERVER"), the shares' bindings, the users' credentials and the GUID (the builder's, else a
  // random version 4 UUID).
  Result<std::shared_ptr<ServerState>, BuildError> build_state() &&;

 private:
  std::vector<std::string> user_order_;
  ntlm::Users creds_;
  std::vector<Share> shares_;
  std::optional<std::string> server_name_;
  std::optional<asio::ip::tcp::endpoint> listen_;
  uint32_t max_read_ = kDefaultMaxRead;
  uint32_t max_write_ = kDefaultMaxWrite;
  std::optional<std::array<uint8_t, 16>> server_guid_;
};

// "anonymous" in any mix of ASCII case: the name sessions without a user go by.
bool is_reserved_user_name(std::string_view name);

}  // namespace pelk::smb
