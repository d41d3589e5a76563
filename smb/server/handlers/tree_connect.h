// The TREE_CONNECT handler: connects a session to a share by name (IPC$ in any case is made on
// demand, every other name is looked up by its share key), decides whether the session's identity
// may read or also write there, and adds the tree under the session's next TreeId. The grant is
// fixed here: a later change of the share's users does not reach trees already connected.
//
// Thread-safety: the share map, the share's users and the session are each locked only for their
// short reads; the tree map is written under the session's read lock (lock order: a session, then
// its trees). TreeIds are taken atomically, so concurrent connects of one session get distinct ids.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/request_context.h"
#include "smb/server/state/session.h"
#include "smb/server/state/share.h"

namespace pelk::smb {
namespace tree_connect {

// What a share grants an identity; the names are what the log shows.
enum class Access : uint8_t { Read = 0, ReadWrite = 1 };
std::string_view access_name(Access access);

// The last non-empty piece of the path split at backslashes and slashes: \\127.0.0.1\Drive,
// \\127.0.0.1\Drive\ and /Drive all give Drive, and a path naming only a server gives the
// server's name (which then fails the share lookup). None when only separators are left.
std::optional<std::string> extract_share_name(std::string_view path);

// The grant of a share in `mode` with these listed users to `identity`; none: denied. A public
// share grants its mode to anyone; a restricted one grants ReadWrite to a listed user (names
// compared byte for byte, the domain not looked at) and nothing to anyone else.
std::optional<Access> authorize(ShareAccess mode, const std::set<std::string>& users, const Identity& identity);

}  // namespace tree_connect

asio::awaitable<HandlerResponse> handle_tree_connect(RequestContext& ctx, const Smb2Header& header,
                                                     std::span<const uint8_t> request);

}  // namespace pelk::smb
