#include "smb/server/handlers/logoff.h"

#include "smb/protocol/messages/small_bodies.h"
#include "smb/server/handlers/held_notifies.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/state/close_tree_state.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {

asio::awaitable<HandlerResponse> handle_logoff(RequestContext& ctx, const Smb2Header& header, std::span<const uint8_t>) {
  Connection& conn = *ctx.conn;
  SharedSession session;
  {
    auto sessions = conn.sessions.write();
    if (auto found = sessions->find(header.session_id); found != sessions->end()) {
      session = std::move(found->second);
      sessions->erase(found);
    }
  }
  if (session) {
    std::unordered_map<uint32_t, SharedTree> trees;
    {
      auto s = co_await session->write();
      std::swap(trees, *s->trees.write());
    }
    for (auto& [id, tree] : trees) co_await close_tree_state(tree, ctx.state->byte_ranges);
  }
  const uint64_t session_id = header.session_id;
  co_await complete_pending_notifies_before_reply(
      conn, [session_id](const PendingNotify& p) { return p.header.session_id == session_id; }, STATUS_NOTIFY_CLEANUP);

  HandlerResponse r;
  (void)LogoffResponse{}.write_to(r.body);
  r.signed_by = std::move(session);
  co_return r;
}

}  // namespace pelk::smb
