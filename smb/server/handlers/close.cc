/*
 * Ends an open in a fixed order: out of the tree's map, held notifies answered, handle taken out
 * of the Open, attributes read, handle closed, item unlinked. Each step works on what an earlier
 * one moved into local variables, so no lock is needed while the backend runs. Errors from the
 * close are kept until the unlink has been tried, because delete-on-close must still be carried
 * out.
 */
#include "smb/server/handlers/close.h"

#include <memory>
#include <optional>

#include "smb/protocol/messages/close.h"
#include "smb/protocol/messages/create.h"
#include "smb/server/handlers/committing.h"
#include "smb/server/handlers/held_notifies.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/request_body.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/open.h"
#include "smb/server/state/server_state.h"
#include "smb/server/state/tree_connect.h"

namespace pelk::smb {
namespace {

// The held CHANGE_NOTIFY requests on this open: the same session, the same tree (sync form) and
// the same FileId.
NotifySelector held_on(const Smb2Header& header, const FileId& file_id) {
  const uint64_t session_id = header.session_id;
  // The lookup refused an async header, so the request's is sync.
  const auto* form = std::get_if<SyncForm>(&header.form);
  const uint32_t tree_id = form ? form->tree_id : 0;
  // Captures copies, so the selector stays valid apart from the request header it was built from.
  return [session_id, tree_id, file_id](const PendingNotify& p) {
    const auto* sync = std::get_if<SyncForm>(&p.header.form);
    // A held request keeps the header it arrived with, so it still compares in sync form although
    // its interim answer carried an AsyncId.
    return p.header.session_id == session_id && sync && sync->tree_id == tree_id && p.file_id == file_id;
  };
}

// The unlink of a delete-on-close open: by identity where the backend deletes that way, else by
// the path the open was made with.
asio::awaitable<SmbResult<void>> unlink_closed(ShareBackend& backend, const std::optional<uint64_t>& identity,
                                               uint64_t opened_at, const SmbPath& path) {
  if (identity) {
    // An empty result means the backend does not delete by identity, and the path is used instead.
    // An error from unlink_id is a result like any other and is returned without trying the path.
    if (auto by_id = co_await backend.unlink_id(*identity, opened_at)) co_return std::move(*by_id);
  }
  co_return co_await backend.unlink(path);
}

}  // namespace

asio::awaitable<HandlerResponse> handle_close(RequestContext& ctx, const Smb2Header& header,
                                              std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  auto parsed = CloseRequest::parse(request_body(request));
  if (!parsed.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  const CloseRequest& req = *parsed;
  auto tree = co_await lookup_session_tree(conn, header);
  if (!tree.ok()) co_return HandlerResponse::err(tree.error());

  SharedOpen open;
  {
    auto t = co_await (*tree)->write();
    auto opens = t->opens.write();
    // Finding and erasing under one write lock lets just one of two racing CLOSEs take the open;
    // the other finds nothing and gets STATUS_FILE_CLOSED. The pointer is moved out first because
    // erase destroys the map's element.
    if (auto found = opens->find(req.file_id); found != opens->end()) {
      open = std::move(found->second);
      opens->erase(found);
    }
  }
  if (!open) co_return HandlerResponse::err(STATUS_FILE_CLOSED);

  co_await complete_pending_notifies(conn, held_on(header, req.file_id), STATUS_NOTIFY_CLEANUP);
  co_await forget_directory_open(conn, req.file_id);

  std::unique_ptr<Handle> handle;
  SmbPath path;
  bool delete_on_close = false;
  {
    auto o = co_await open->write();
    // Leaves a null handle in the Open for anyone who still shares it. The local one can be null
    // too, hence the checks below.
    handle = std::move(o->handle);
    path = o->path;
    delete_on_close = o->delete_on_close;
    // The byte-range locks go while the open is still locked and before the backend close, so they
    // do not wait for a slow save.
    ctx.state->byte_ranges.release_open(open);
  }

  std::optional<DirEntry> attrs;
  if ((req.flags & kClosePostQueryAttrib) && handle) {
    // Must come before the close, which consumes the handle. A failed stat does not fail the
    // CLOSE; the attribute fields just keep their defaults.
    if (auto stat = co_await handle->stat(); stat.ok()) attrs = std::move(*stat);
  }

  std::optional<uint64_t> identity;
  uint64_t opened_at = 0;
  SmbResult<void> closed;
  if (handle) {
    // Both values are read now because the handle is gone after Handle::close, and the unlink
    // needs them.
    identity = handle->identity();
    opened_at = handle->opened_at();
    // The mark has to precede the close: it is what lets later requests pass while the save lands.
    if (lands_a_save(*handle, delete_on_close)) committing(ctx);
    closed = co_await Handle::close(std::move(handle));
  }

  if (delete_on_close) {
    std::shared_ptr<ShareBackend> backend;
    {
      auto t = co_await (*tree)->read();
      // The shared pointer is copied so that the tree's lock can be dropped before the unlink
      // starts.
      backend = t->share->backend;
    }
    auto unlinked = co_await unlink_closed(*backend, identity, opened_at, path);
    // Checked before the close result, so when both fail the client sees the unlink's error.
    if (!unlinked.ok()) {
      log_debug(conn.log, "delete-on-close unlink failed; reporting it", {field("error", unlinked.error().display())});
      co_return HandlerResponse::err(unlinked.error().to_nt_status());
    }
  }
  if (!closed.ok()) {
    log_debug(conn.log, "close failed; reporting it to the client", {field("error", closed.error().display())});
    co_return HandlerResponse::err(closed.error().to_nt_status());
  }

  CloseResponse response;
  response.flags = req.flags & kClosePostQueryAttrib;
  if (attrs) {
    response.creation_time = attrs->created;
    response.last_access_time = attrs->accessed;
    response.last_write_time = attrs->written;
    response.change_time = attrs->changed;
    response.allocation_size = attrs->alloc;
    response.end_of_file = attrs->size;
    response.file_attributes = file_attributes_for(attrs->is_dir);
  }
  HandlerResponse r;
  (void)response.write_to(r.body);
  co_return r;
}

}  // namespace pelk::smb
