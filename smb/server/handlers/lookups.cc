#include "smb/server/handlers/lookups.h"

#include "smb/server/handlers/nt_status.h"
#include "smb/server/state/connection.h"

namespace pelk::smb {

Lookup<SharedSession> lookup_session(Connection& conn, uint64_t session_id) {
  if (session_id == 0) return Err(STATUS_USER_SESSION_DELETED);
  auto sessions = conn.sessions.read();
  auto found = sessions->find(session_id);
  if (found == sessions->end()) return Err(STATUS_USER_SESSION_DELETED);
  return found->second;
}

asio::awaitable<Lookup<SharedTree>> lookup_session_tree(Connection& conn, const Smb2Header& header) {
  const auto* sync = std::get_if<SyncForm>(&header.form);
  if (!sync) co_return Err(STATUS_INVALID_PARAMETER);
  auto session = lookup_session(conn, header.session_id);
  if (!session.ok()) co_return std::move(session).failure();
  SharedTree tree;
  {
    auto s = co_await (*session)->read();
    auto trees = s->trees.read();
    auto found = trees->find(sync->tree_id);
    if (found != trees->end()) tree = found->second;
  }
  if (!tree) co_return Err(STATUS_NETWORK_NAME_DELETED);
  co_return tree;
}

asio::awaitable<SharedOpen> lookup_open(const SharedTree& tree, const FileId& file_id) {
  auto t = co_await tree->read();
  auto opens = t->opens.read();
  auto found = opens->find(file_id);
  co_return found == opens->end() ? SharedOpen{} : found->second;
}

asio::awaitable<Lookup<SharedOpen>> find_open(const SharedTree& tree, const FileId& file_id) {
  SharedOpen open = co_await lookup_open(tree, file_id);
  if (!open) co_return Err(STATUS_FILE_CLOSED);
  co_return open;
}

}  // namespace pelk::smb
