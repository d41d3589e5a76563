/*
 * Decides whether a directory watch is refused, answered at once or held. The request is parsed
 * and its open looked up first; then, under the notify_moves lock, the handler checks for a cancel
 * that came first, compares move counters, and otherwise queues a PendingNotify. The queued entry
 * carries the request's header, AsyncId and FileId, which is what the CLOSE handler's selector
 * matches on.
 */
#include "smb/server/handlers/change_notify.h"

#include "smb/protocol/messages/info.h"
#include "smb/server/handlers/held_notifies.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/request_body.h"
#include "smb/server/state/connection.h"

namespace pelk::smb {
namespace {

constexpr uint64_t kUnsetHalf = 0xFFFFFFFFFFFFFFFFULL;

std::string file_id_text(const FileId& id) { return fmt::format("{:016x}:{:016x}", id.persistent, id.volatile_); }

}  // namespace

asio::awaitable<HandlerResponse> handle_change_notify(RequestContext& ctx, const Smb2Header& header,
                                                      std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  auto parsed = ChangeNotifyRequest::parse(request_body(request));
  if (!parsed.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  const FileId file_id = parsed->file_id;
  // A related request whose compound had no CREATE to take the FileId from.
  if (file_id.persistent == kUnsetHalf && file_id.volatile_ == kUnsetHalf) co_return HandlerResponse::err(STATUS_NOT_SUPPORTED);
  auto tree = co_await lookup_session_tree(conn, header);
  if (!tree.ok()) co_return HandlerResponse::err(tree.error());
  SharedOpen open = co_await lookup_open(*tree, file_id);
  if (!open) co_return HandlerResponse::err(STATUS_FILE_CLOSED);
  // The read guard is a temporary that ends with this condition, so the open's lock is not held
  // while the coroutine waits for notify_moves below.
  if (!(co_await open->read())->is_directory) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);

  uint64_t async_id = 0;
  {
    auto moves = co_await conn.notify_moves.lock();
    // A CANCEL can be handled before the request it names; it is looked up by MessageId under the
    // same lock that covers the enqueue.
    if (take_early_cancel(*moves, header.message_id)) {
      moves.unlock();
      log_debug(conn.log, "CHANGE_NOTIFY was cancelled before it arrived", {field("req.file_id", file_id_text(file_id))});
      co_return HandlerResponse::err(STATUS_CANCELLED);
    }
    // A FileId without an entry starts at the current count, so its first watch finds nothing
    // missed and is held. With an entry of 3 and a count now at 5, the watch is answered at once
    // and the entry becomes 5, so the next watch waits again.
    auto [seen, created] = moves->seen.try_emplace(file_id, moves->moves);
    if (seen->second < moves->moves) {
      seen->second = moves->moves;
      moves.unlock();
      log_debug(conn.log, "namespace moved while unwatched; completing CHANGE_NOTIFY with ENUM_DIR",
                {field("req.file_id", file_id_text(file_id))});
      HandlerResponse r;
      r.status = STATUS_NOTIFY_ENUM_DIR;
      (void)ChangeNotifyResponse{}.write_to(r.body);
      co_return r;
    }
    async_id = conn.take_async_id();
    // Taken while notify_moves is still held, so pending_notifies is the inner of the two locks;
    // code that needs both must keep that order or risk a deadlock.
    auto held = co_await conn.pending_notifies.lock();
    held->push_back(PendingNotify{header, async_id, file_id});
  }
  log_debug(conn.log, "holding CHANGE_NOTIFY", {field("async_id", async_id), field("req.file_id", file_id_text(file_id))});
  HandlerResponse r = HandlerResponse::err(STATUS_PENDING);
  r.async_id = async_id;
  co_return r;
}

}  // namespace pelk::smb
