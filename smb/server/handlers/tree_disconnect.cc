#include "smb/server/handlers/tree_disconnect.h"

#include <variant>

#include "smb/protocol/messages/small_bodies.h"
#include "smb/server/handlers/held_notifies.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/state/close_tree_state.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {
namespace {

// The tree of this TreeId, taken out of the session; null when the session has none.
asio::awaitable<SharedTree> remove_tree_from_session(const SharedSession& session, uint32_t tree_id) {
  auto held = co_await session->read();
  auto trees = session->unguarded().trees.write();
  auto found = trees->find(tree_id);
  if (found == trees->end()) co_return SharedTree{};
  SharedTree tree = std::move(found->second);
  trees->erase(found);
  co_return tree;
}

}  // namespace

asio::awaitable<HandlerResponse> handle_tree_disconnect(RequestContext& ctx, const Smb2Header& header,
                                                        std::span<const uint8_t>) {
  Connection& conn = *ctx.conn;
  const auto* sync = std::get_if<SyncForm>(&header.form);
  if (!sync) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  auto session = lookup_session(conn, header.session_id);
  if (!session.ok()) co_return HandlerResponse::err(session.error());

  const uint32_t tree_id = sync->tree_id;
  SharedTree tree = co_await remove_tree_from_session(*session, tree_id);
  if (!tree) co_return HandlerResponse::err(STATUS_NETWORK_NAME_DELETED);
  co_await close_tree_state(std::move(tree), ctx.state->byte_ranges);

  const uint64_t session_id = header.session_id;
  co_await complete_pending_notifies_before_reply(
      conn,
      [session_id, tree_id](const PendingNotify& p) {
        const auto* held = std::get_if<SyncForm>(&p.header.form);
        return p.header.session_id == session_id && held && held->tree_id == tree_id;
      },
      STATUS_NOTIFY_CLEANUP);

  HandlerResponse r;
  (void)TreeDisconnectResponse{}.write_to(r.body);
  co_return r;
}

}  // namespace pelk::smb
