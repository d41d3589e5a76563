#include "smb/server/handlers/tree_connect.h"

#include <algorithm>

#include "smb/protocol/ascii_case.h"
#include "smb/protocol/messages/tree_connect.h"
#include "smb/server/backend/records.h"
#include "smb/server/handlers/identity_text.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/request_body.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {
namespace tree_connect {

std::string_view access_name(Access access) { return access == Access::ReadWrite ? "ReadWrite" : "Read"; }

std::optional<std::string> extract_share_name(std::string_view path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  while (!path.empty() && separator(path.back())) path.remove_suffix(1);
  if (path.empty()) return std::nullopt;
  // The trailing separators are gone, so the last piece is everything after the last separator,
  // and it is not empty.
  auto last = std::find_if(path.rbegin(), path.rend(), separator);
  return std::string(last.base(), path.end());
}

std::optional<Access> authorize(ShareAccess mode, const std::set<std::string>& users, const Identity& identity) {
  switch (mode) {
    case ShareAccess::Public: return Access::ReadWrite;
    case ShareAccess::PublicReadOnly: return Access::Read;
    case ShareAccess::Restricted: break;
  }
  if (identity.kind == Identity::Kind::Anonymous) return std::nullopt;
  if (users.contains(identity.user_name)) return Access::ReadWrite;
  return std::nullopt;
}

}  // namespace tree_connect

namespace {

using tree_connect::Access;

bool names_ipc(std::string_view name) { return equals_ignoring_ascii_case(name, kIpcShareName); }

}  // namespace

asio::awaitable<HandlerResponse> handle_tree_connect(RequestContext& ctx, const Smb2Header& header,
                                                     std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  auto parsed = TreeConnectRequest::parse(request_body(request));
  if (!parsed.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  const std::string path = parsed->path_str().value_or("");
  log_debug(conn.log, "tree connect path", {field("path", path)});

  auto share_name = tree_connect::extract_share_name(path);
  if (!share_name) {
    log_warn(conn.log, "tree connect: empty share name", {field("path", path)});
    co_return HandlerResponse::err(STATUS_BAD_NETWORK_NAME);
  }
  log_debug(conn.log, "tree connect lookup", {field("share_name", *share_name)});

  auto session = lookup_session(conn, header.session_id);
  if (!session.ok()) co_return HandlerResponse::err(session.error());
  Identity identity = (co_await (*session)->read())->identity;

  std::shared_ptr<ShareBindings> share =
      names_ipc(*share_name) ? ShareBindings::ipc(ctx.state) : ctx.state->shares.find(*share_name);
  if (!share) co_return HandlerResponse::err(STATUS_BAD_NETWORK_NAME);

  std::optional<Access> grant = tree_connect::authorize(share->access, *share->allowed_users.read(), identity);
  if (!grant) {
    log_warn(conn.log, "TREE_CONNECT denied", {field("identity", identity_text(identity)), field("share", share->name)});
    co_return HandlerResponse::err(STATUS_ACCESS_DENIED);
  }
  // A read-only backend holds every tree to reading, whatever the share's users may do.
  if (share->backend && (share->backend->capabilities() & kCapReadOnly)) grant = Access::Read;

  uint32_t tree_id = 0;
  {
    // The tree map and the id counter carry their own guards; the session's read lock keeps the
    // lock order (a session, then its trees) and holds LOGOFF off meanwhile.
    auto held = co_await (*session)->read();
    Session& s = (*session)->unguarded();
    tree_id = s.take_tree_id();
    s.trees.write()->insert_or_assign(tree_id, make_tree(tree_id, share, *grant == Access::ReadWrite));
  }

  HandlerResponse r;
  (void)TreeConnectResponse{
      .share_type = share->is_pipe ? kShareTypePipe : kShareTypeDisk,
      .maximal_access = *grant == Access::ReadWrite ? kMaximalAccessWritable : kMaximalAccessReadOnly,
  }.write_to(r.body);
  r.tree_id = tree_id;
  log_info(conn.log, "tree connect",
           {field("tree_id", tree_id), field("share", share->name), field("granted", tree_connect::access_name(*grant))});
  co_return r;
}

}  // namespace pelk::smb
