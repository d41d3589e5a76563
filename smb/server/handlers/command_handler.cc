/*
 * Routes one request to its handler by a single switch on the header's command. It keeps no state
 * and checks nothing itself; each handler parses the body and looks up what it needs, and its
 * response is passed back unchanged.
 */
#include "smb/server/handlers/command_handler.h"

#include "smb/server/handlers/change_notify.h"
#include "smb/server/handlers/close.h"
#include "smb/server/handlers/create.h"
#include "smb/server/handlers/echo.h"
#include "smb/server/handlers/ioctl.h"
#include "smb/server/handlers/lock.h"
#include "smb/server/handlers/logoff.h"
#include "smb/server/handlers/negotiate.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/oplock_break.h"
#include "smb/server/handlers/query_directory.h"
#include "smb/server/handlers/query_info.h"
#include "smb/server/handlers/read_write.h"
#include "smb/server/handlers/session_setup.h"
#include "smb/server/handlers/set_info.h"
#include "smb/server/handlers/tree_connect.h"
#include "smb/server/handlers/tree_disconnect.h"

namespace pelk::smb {

// The coroutine holds references and a span, not copies, so the context, the header and the
// request bytes must stay alive until the awaited result arrives.
asio::awaitable<HandlerResponse> run_command_handler(RequestContext& ctx, const Smb2Header& header,
                                                     std::span<const uint8_t> request) {
  switch (header.command) {
    // Handlers get the whole request, header included, so offsets that count from the header's
    // start still fit; a new handler has to step over the header itself, as handle_create does
    // with request_body.
    case Command::Negotiate: co_return co_await handle_negotiate(ctx, header, request);
    case Command::SessionSetup: co_return co_await handle_session_setup(ctx, header, request);
    case Command::Logoff: co_return co_await handle_logoff(ctx, header, request);
    case Command::TreeConnect: co_return co_await handle_tree_connect(ctx, header, request);
    case Command::TreeDisconnect: co_return co_await handle_tree_disconnect(ctx, header, request);
    case Command::Create: co_return co_await handle_create(ctx, header, request);
    case Command::Close: co_return co_await handle_close(ctx, header, request);
    case Command::Flush: co_return co_await handle_flush(ctx, header, request);
    case Command::Read: co_return co_await handle_read(ctx, header, request);
    case Command::Write: co_return co_await handle_write(ctx, header, request);
    case Command::Ioctl: co_return co_await handle_ioctl(ctx, header, request);
    case Command::Echo: co_return co_await handle_echo(ctx, header, request);
    case Command::QueryDirectory: co_return co_await handle_query_directory(ctx, header, request);
    // The returned response need not be the last word: a held watch comes back as STATUS_PENDING,
    // and its final answer is sent from the pending list later.
    case Command::ChangeNotify: co_return co_await handle_change_notify(ctx, header, request);
    case Command::QueryInfo: co_return co_await handle_query_info(ctx, header, request);
    case Command::SetInfo: co_return co_await handle_set_info(ctx, header, request);
    case Command::Lock: co_return co_await handle_lock(ctx, header, request);
    case Command::OplockBreak: co_return co_await handle_oplock_break(ctx, header, request);
    // Dispatch answers CANCEL itself, before this table.
    case Command::Cancel: co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
    // Also takes command values that match no enumerator. Because of this default the compiler
    // does not warn when a newly added Command has no case here; it would simply be answered as
    // not supported.
    default: co_return HandlerResponse::err(STATUS_NOT_SUPPORTED);
  }
}

}  // namespace pelk::smb
