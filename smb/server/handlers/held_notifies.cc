/*
 * Ends held CHANGE_NOTIFY requests by moving them out of the connection's list under its lock,
 * then building and posting their answers with that lock released. CANCEL, LOGOFF and namespace
 * changes differ only in the selector and status they pass. A count of changes per connection,
 * with the count each directory open last saw, covers changes that come while nothing is held.
 * That count and the early CANCELs are guarded by notify_moves.
 */
#include "smb/server/handlers/held_notifies.h"

#include <asio/this_coro.hpp>

#include "smb/protocol/messages/info.h"
#include "smb/server/handlers/handler_response.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/response_bytes.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/server_state.h"

namespace pelk::smb {
namespace {

constexpr uint32_t kFirstNonSuccessStatus = 0x40000000;

HandlerResponse final_response(uint32_t status, uint64_t async_id) {
  HandlerResponse r;
  // STATUS_NOTIFY_ENUM_DIR (0x0000010C) falls below the limit and gets the empty notify body;
  // STATUS_CANCELLED (0xC0000120) gets the error body.
  if (status >= kFirstNonSuccessStatus) {
    r = HandlerResponse::err(status);
  } else {
    r.status = status;
    (void)ChangeNotifyResponse{}.write_to(r.body);
  }
  r.async_id = async_id;
  return r;
}

std::vector<PendingNotify> take_selected(std::vector<PendingNotify>& held, const NotifySelector& select) {
  std::vector<PendingNotify> taken, kept;
  // Both lists keep the order of arrival, so completions go out in the order the requests were
  // held.
  for (auto& entry : held) (select(entry) ? taken : kept).push_back(std::move(entry));
  held = std::move(kept);
  return taken;
}

}  // namespace

asio::awaitable<size_t> complete_pending_notifies(Connection& conn, const NotifySelector& select, uint32_t status) {
  std::vector<PendingNotify> taken;
  {
    // The lock ends with this block. From then on the taken entries belong to this call alone, so
    // no other completion can answer them a second time.
    auto held = co_await conn.pending_notifies.lock();
    taken = take_selected(*held, select);
  }
  if (taken.empty()) co_return 0;
  const WeakWriterSender* weak = conn.writer.get();
  std::optional<WriterSender> sender = weak ? weak->upgrade() : std::nullopt;
  if (!sender) co_return 0;

  const auto executor = co_await asio::this_coro::executor;
  size_t handed = 0;
  for (const PendingNotify& entry : taken) {
    Smb2Header request = entry.header;
    // The interim response granted the request's credits; the final grants none.
    request.credits = 0;
    Bytes bytes = co_await build_response_bytes(conn, request, final_response(status, entry.async_id));
    if (bytes.empty()) continue;
    if (conn.notify_backlog->post(*sender, std::move(bytes), executor) == WriterBacklog::Posted::Closed) {
      log_debug(conn.log, "writer gone; dropping pending notify completion");
      // The entries left over are already out of the held list, so they are dropped too and not
      // counted.
      break;
    }
    ++handed;
  }
  co_return handed;
}

asio::awaitable<size_t> complete_pending_notifies_before_reply(Connection& conn, const NotifySelector& select,
                                                               uint32_t status) {
  const size_t handed = co_await complete_pending_notifies(conn, select, status);
  // A count above 0 shows that a writer was found, which the dereference relies on; with 0 there
  // is nothing to wait for.
  if (handed > 0) co_await conn.notify_backlog->drain(*conn.writer.get());
  co_return handed;
}

asio::awaitable<size_t> cancel_held_notifies(Connection& conn, const Smb2Header& cancel) {
  if (const auto* async = std::get_if<AsyncForm>(&cancel.form)) {
    // A miss on this path is not recorded, so notify_moves is not needed.
    const uint64_t id = async->async_id;
    co_return co_await complete_pending_notifies(conn, [id](const PendingNotify& p) { return p.async_id == id; },
                                                 STATUS_CANCELLED);
  }
  uint64_t mid = cancel.message_id;
  if (mid == 0) {
    // MessageId 0 names no request after NEGOTIATE: it is what a client that signs with AES-CMAC
    // (as this server asks) puts on the CANCEL of a request it has no interim answer for yet. It
    // means the session's latest request, which for a held one is its newest CHANGE_NOTIFY.
    std::optional<uint64_t> newest;
    {
      // The block releases pending_notifies before complete_pending_notifies locks it again.
      auto held = co_await conn.pending_notifies.lock();
      for (const PendingNotify& p : *held) {
        if (p.header.session_id != cancel.session_id) continue;
        // With 70 and 72 held for this session and 90 for another, this picks 72.
        if (!newest || p.header.message_id > *newest) newest = p.header.message_id;
      }
    }
    if (!newest) co_return 0;
    const uint64_t session = cancel.session_id;
    const uint64_t named = *newest;
    // If another completion takes the request between the two locks, the selector matches nothing
    // and the result is 0.
    co_return co_await complete_pending_notifies(
        conn, [session, named](const PendingNotify& p) { return p.header.session_id == session && p.header.message_id == named; },
        STATUS_CANCELLED);
  }
  // Held until the return, so the search and the record of a miss are one step for anyone else who
  // takes notify_moves.
  auto moves = co_await conn.notify_moves.lock();
  const size_t completed = co_await complete_pending_notifies(
      conn, [mid](const PendingNotify& p) { return p.header.message_id == mid; }, STATUS_CANCELLED);
  if (completed == 0) {
    auto& early = moves->cancelled_early;
    // The oldest record makes room first, so the queue never grows past kCancelledEarlyKept here.
    if (early.size() >= NotifyMoves::kCancelledEarlyKept) early.pop_front();
    early.push_back(mid);
  }
  co_return completed;
}

bool take_early_cancel(NotifyMoves& moves, uint64_t message_id) {
  auto& early = moves.cancelled_early;
  for (auto it = early.begin(); it != early.end(); ++it) {
    if (*it == message_id) {
      // The erase invalidates the iterator, so the loop must end here.
      early.erase(it);
      return true;
    }
  }
  return false;
}

asio::awaitable<void> record_directory_open(Connection& conn, const FileId& file_id) {
  auto moves = co_await conn.notify_moves.lock();
  // An open recorded at count 3 has nothing to report until the count reaches 4.
  moves->seen[file_id] = moves->moves;
}

asio::awaitable<void> forget_directory_open(Connection& conn, const FileId& file_id) {
  auto moves = co_await conn.notify_moves.lock();
  moves->seen.erase(file_id);
}

asio::awaitable<size_t> notify_enum_dir(ServerState& state) {
  size_t total = 0;
  for (const std::shared_ptr<Connection>& conn : state.connections.live()) {
    // Held for the whole turn of this connection and released before the next one. A watch that
    // checks the count and joins the held list under this lock comes either before the change, and
    // is completed below, or after it, and sees the new count.
    auto moves = co_await conn->notify_moves.lock();
    moves->moves += 1;
    std::vector<FileId> watched;
    {
      // The ids are copied now because the completion below empties the list.
      auto held = co_await conn->pending_notifies.lock();
      for (const auto& entry : *held) watched.push_back(entry.file_id);
    }
    total += co_await complete_pending_notifies(*conn, [](const PendingNotify&) { return true; }, STATUS_NOTIFY_ENUM_DIR);
    // These directories have just been told of the change; without the new count their next watch
    // would be answered at once for the same one. Opens that were not watched keep their old
    // count.
    for (const FileId& id : watched) moves->seen[id] = moves->moves;
  }
  co_return total;
}

}  // namespace pelk::smb
