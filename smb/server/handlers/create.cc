/*
 * Turns a CREATE request into an Open in the tree's map. Checks that need no backend open come
 * first: name, disposition, access and options, then the session's cap and the server's budget.
 * After that the backend opens the item, delete-on-close is confirmed, and a stat supplies both
 * the directory flag and the response's attributes. Handle and permits travel as local variables
 * until they are moved into the Open, which the CLOSE and CHANGE_NOTIFY handlers later find by the
 * FileId returned here.
 */
#include "smb/server/handlers/create.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/crypto.h"
#include "smb/protocol/messages/create.h"
#include "smb/protocol/messages/create_context.h"
#include "smb/protocol/path.h"
#include "smb/protocol/utf16.h"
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

constexpr uint32_t kStatusObjectNameInvalid = 0xC0000033;

// An open the backend could not make because the process (or the system) has no descriptor left.
bool short_of_descriptors(const SmbError& e) {
  if (e.kind() != SmbError::Io) return false;
  // The shortage is recognised by the error's text, so this depends on that text ending in the
  // system's own message for the code.
  const std::string& text = e.io_text();
  for (int code : {EMFILE, ENFILE}) {
    const std::string_view says = std::strerror(code);
    // Compares the tail: "open a.txt: Too many open files" matches EMFILE where strerror gives
    // "Too many open files". The size check keeps the subtraction from wrapping on a shorter text.
    if (text.size() >= says.size() && text.compare(text.size() - says.size(), says.size(), says) == 0) return true;
  }
  return false;
}

// CreateDisposition values.
constexpr uint32_t kFileSupersede = 0;
constexpr uint32_t kFileOpen = 1;
constexpr uint32_t kFileCreate = 2;
constexpr uint32_t kFileOverwrite = 4;
constexpr uint32_t kFileOverwriteIf = 5;

// CreateOptions bits.
constexpr uint32_t kFileDirectoryFile = 0x00000001;
constexpr uint32_t kFileNonDirectoryFile = 0x00000040;

// Access mask bits and groups.
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kGenericExecute = 0x20000000;
constexpr uint32_t kGenericAll = 0x10000000;
constexpr uint32_t kMaximumAllowed = 0x02000000;
// The three file-generic masks below lie wholly inside this one, so granted_access never yields a
// bit outside it.
constexpr uint32_t kFileAllAccess = 0x001F01FF;
constexpr uint32_t kFileGenericRead = 0x00120089;
constexpr uint32_t kFileGenericWrite = 0x00120116;
constexpr uint32_t kFileGenericExecute = 0x001200A0;
constexpr uint32_t kDelete = 0x00010000;
constexpr uint32_t kFileWriteData = 0x00000002;
// GENERIC_WRITE, GENERIC_ALL, MAXIMUM_ALLOWED, DELETE, FILE_WRITE_ATTRIBUTES, FILE_APPEND_DATA,
// FILE_WRITE_DATA: anything that may change the item.
constexpr uint32_t kWriteIntent = 0x52010106;
// GENERIC_READ, GENERIC_ALL, MAXIMUM_ALLOWED, FILE_READ_ATTRIBUTES, FILE_READ_DATA.
constexpr uint32_t kReadIntent = 0x92000081;
// The generic rights and FILE_READ_DATA, FILE_WRITE_DATA, FILE_APPEND_DATA: the bytes, not only
// the attributes.
constexpr uint32_t kDataAccess = 0xD2000007;

std::string hex(uint32_t v) { return fmt::format("{:#010x}", v); }

// The AAPL query among the request's contexts, if any; a malformed chain is warned of and the
// CREATE goes on without contexts.
std::optional<CreateContext> aapl_query(const Connection& conn, const CreateRequest& req) {
  if (req.create_contexts.empty()) return std::nullopt;
  auto chain = CreateContext::parse_chain(req.create_contexts);
  if (!chain.ok()) {
    log_warn(conn.log, "create contexts unparsed",
             {field("error", chain.error().display()), field("raw", platform::to_hex(req.create_contexts))});
    return std::nullopt;
  }
  if (chain->empty()) return std::nullopt;
  std::vector<std::string> names;
  for (const CreateContext& c : *chain) names.push_back(c.name_text());
  log_debug(conn.log, "create contexts", {field("contexts", fmt::format("{}", fmt::join(names, ",")))});
  for (CreateContext& c : *chain) {
    // Sizes are compared first because std::equal reads as many bytes of kAaplName as c.name has.
    // The first match is moved out of the chain, and later duplicates are ignored.
    if (c.name.size() == kAaplName.size() && std::equal(c.name.begin(), c.name.end(), kAaplName.begin())) {
      return std::move(c);
    }
  }
  return std::nullopt;
}

// Empty both for bytes that do not decode as UTF-16LE and for a path SmbPath rejects; the caller
// answers the two alike.
std::optional<SmbPath> path_of(std::span<const uint8_t> name) {
  auto units = utf16le_to_units(name);
  if (!units) return std::nullopt;
  auto path = SmbPath::from_utf16(*units);
  if (!path.ok()) return std::nullopt;
  return std::move(*path);
}

}  // namespace

std::optional<Disposition> disposition_of(uint32_t create_disposition) {
  switch (create_disposition) {
    case 0: return Disposition::OverwriteIf;  // FILE_SUPERSEDE
    case 1: return Disposition::Open;
    case 2: return Disposition::Create;
    case 3: return Disposition::OpenIf;
    case 4: return Disposition::Overwrite;
    case 5: return Disposition::OverwriteIf;
    default: return std::nullopt;
  }
}

// Expands the generic rights into file rights. Asking for 0xC0000000 (read and write) gives
// 0x00120089 | 0x00120116 = 0x0012019F, while GENERIC_ALL or MAXIMUM_ALLOWED gives the full
// 0x001F01FF. Requested bits outside that mask are dropped, not refused.
uint32_t granted_access(uint32_t desired) {
  uint32_t granted = (desired & (kGenericAll | kMaximumAllowed)) ? kFileAllAccess : desired & kFileAllAccess;
  if (desired & kGenericRead) granted |= kFileGenericRead;
  if (desired & kGenericWrite) granted |= kFileGenericWrite;
  if (desired & kGenericExecute) granted |= kFileGenericExecute;
  return granted;
}

asio::awaitable<HandlerResponse> handle_create(RequestContext& ctx, const Smb2Header& header,
                                               std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  auto parsed = CreateRequest::parse(request_body(request));
  if (!parsed.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  const CreateRequest& req = *parsed;
  const std::optional<CreateContext> aapl = aapl_query(conn, req);

  auto tree = co_await lookup_session_tree(conn, header);
  if (!tree.ok()) co_return HandlerResponse::err(tree.error());
  bool tree_writable = false;
  std::shared_ptr<ShareBackend> backend;
  {
    // The lock covers just these two reads; the shared pointer keeps the backend alive for the
    // rest of the request.
    auto t = co_await (*tree)->read();
    tree_writable = t->writable;
    backend = t->share->backend;
  }

  std::optional<CreateContext> aapl_reply;
  // A reply is prepared only when the client sent the query, and it reaches the client only if the
  // CREATE succeeds.
  if (aapl) {
    aapl_reply = CreateContext::aapl_server_query_reply(aapl->data, kModel,
                                                        (backend->capabilities() & kCapServerSideCopy) != 0);
  }

  std::optional<SmbPath> path = path_of(req.name);
  if (!path) co_return HandlerResponse::err(kStatusObjectNameInvalid);
  const uint32_t desired = req.desired_access;
  log_debug(conn.log, "probe create",
            {field("path", path->display()), field("stream", path->stream.value_or("none")),
             field("access", hex(desired)), field("options", hex(req.create_options)),
             field("disposition", req.create_disposition)});
  // Without this check a name with a stream would reach a backend that does not claim to support
  // streams.
  if (path->stream && !(backend->capabilities() & kCapNamedStreams)) {
    co_return HandlerResponse::err(kStatusObjectNameInvalid);
  }

  // Refused before any access check, so that a bad disposition never reads as a denied one.
  const std::optional<Disposition> disposition = disposition_of(req.create_disposition);
  if (!disposition) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);

  // MAXIMUM_ALLOWED is part of kWriteIntent, so on a read-only tree such a request is denied, not
  // narrowed to reading.
  const bool write_intent = (desired & kWriteIntent) != 0;
  if (write_intent && !tree_writable) {
    log_warn(conn.log, "write open on read-only tree", {field("path", path->display())});
    co_return HandlerResponse::err(STATUS_ACCESS_DENIED);
  }
  // On a read-only tree only FILE_OPEN may be asked for, so nothing can be created there.
  if (!write_intent && !tree_writable && req.create_disposition != kFileOpen) {
    co_return HandlerResponse::err(STATUS_ACCESS_DENIED);
  }
  if ((req.create_options & kFileDirectoryFile) && (req.create_options & kFileNonDirectoryFile)) {
    co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  }

  const uint32_t granted = granted_access(desired);
  const bool delete_on_close = (req.create_options & kFileDeleteOnClose) != 0;
  const bool truncating = req.create_disposition == kFileSupersede || req.create_disposition == kFileOverwrite ||
                          req.create_disposition == kFileOverwriteIf;
  // Tested on the expanded rights, so generic requests count. GENERIC_READ grants 0x00120089,
  // which lacks 0x2, and cannot overwrite. GENERIC_WRITE grants 0x00120116, enough to overwrite
  // but without 0x00010000, so it cannot ask for delete-on-close; GENERIC_ALL can.
  if ((delete_on_close && !(granted & kDelete)) || (truncating && !(granted & kFileWriteData))) {
    log_warn(conn.log, "CREATE refused: delete-on-close needs DELETE, a truncating disposition needs FILE_WRITE_DATA",
             {field("path", path->display()), field("access", hex(desired)),
              field("disposition", req.create_disposition), field("delete_on_close", delete_on_close)});
    co_return HandlerResponse::err(STATUS_ACCESS_DENIED);
  }

  // Taken before the backend opens anything, so a session at its cap costs no descriptor.
  std::optional<BoundedCount::Permit> counted;
  size_t held = 0;  // the session's opens before this one
  if (auto session = lookup_session(conn, header.session_id); session.ok()) {
    Session& s = (*session)->unguarded();
    // The permit stays in this coroutine until it moves into the Open, so a return before then
    // destroys it along with the other locals.
    counted = s.opens.try_acquire();
    if (!counted) {
      // exchange returns the old value, so of many refused CREATEs, even concurrent ones, only the
      // one that turns the flag on writes the warning.
      if (!s.open_cap_logged.exchange(true)) {
        log_warn(conn.log, "session holds the most opens it may; further CREATEs answer STATUS_INSUFFICIENT_RESOURCES until some close",
                 {field("limit", s.opens.limit())});
      }
      co_return HandlerResponse::err(STATUS_INSUFFICIENT_RESOURCES);
    }
    // The count already includes the permit just taken: a session making its third open reads 3
    // here and holds 2.
    held = s.opens.current() - 1;
  }
  // The server's opens together stay below the process's descriptors, with a share kept for
  // sessions of few opens, so a new client is served however many the others hold.
  std::optional<BoundedCount::Permit> budgeted;
  if (ctx.state) {
    OpenBudget& budget = ctx.state->opens;
    // The number of opens the session already holds decides how much of the budget it may draw on.
    budgeted = budget.try_take(held);
    if (!budgeted) {
      if (!ctx.state->open_budget_logged.exchange(true)) {
        log_warn(conn.log, "the server holds the most opens it may; CREATEs of sessions holding many answer "
                           "STATUS_INSUFFICIENT_RESOURCES until some close",
                 {field("limit", budget.total()), field("limit_for_sessions_of_many", budget.for_many()),
                  field("session_opens", held)});
      }
      co_return HandlerResponse::err(STATUS_INSUFFICIENT_RESOURCES);
    }
    // Well below the budget again: the next refusal starts a new episode, said again.
    if (budget.current() + OpenBudget::kFewOpens < budget.for_many()) ctx.state->open_budget_logged.store(false);
  }

  OpenOptions options;
  options.write = write_intent;
  // A request with no write intent always opens for reading, even if it names no read right.
  // DELETE alone (0x00010000) gives write without read or data; FILE_READ_ATTRIBUTES alone (0x80)
  // gives read without data.
  options.read = !write_intent || (desired & kReadIntent) != 0;
  options.directory = (req.create_options & kFileDirectoryFile) != 0;
  options.non_directory = (req.create_options & kFileNonDirectoryFile) != 0;
  options.delete_on_close = delete_on_close;
  options.data = (desired & kDataAccess) != 0;
  options.disposition = *disposition;

  auto opened = co_await backend->open(*path, options);
  // A successful open ends the shortage, so the next one is logged again.
  if (opened.ok() && ctx.state) ctx.state->out_of_descriptors_logged.store(false);
  if (!opened.ok()) {
    if (ctx.state && short_of_descriptors(opened.error())) {
      if (!ctx.state->out_of_descriptors_logged.exchange(true)) {
        log_warn(conn.log,
                 "CREATE failed: the process has no descriptor left for the open; CREATEs fail until opens close",
                 {field("error", opened.error().display()), field("path", path->display()),
                  field("server_opens", ctx.state->opens.current())});
      }
    } else {
      log_debug(conn.log, "backend open failed",
                {field("error", opened.error().display()), field("path", path->display())});
    }
    // A name that is not there is "no such name" to an open; STATUS_NO_SUCH_FILE, the usual
    // answer of NotFound, means an empty listing to clients.
    if (opened.error().kind() == SmbError::NotFound) co_return HandlerResponse::err(STATUS_OBJECT_NAME_NOT_FOUND);
    co_return HandlerResponse::err(opened.error().to_nt_status());
  }
  std::unique_ptr<Handle> handle = std::move(*opened);

  if (delete_on_close) {
    if (auto identity = handle->identity()) {
      // Asked now so that a refusal reaches the client at CREATE, before it relies on the
      // deletion. An empty answer means the backend gives no verdict, and the CREATE goes on.
      auto allowed = co_await backend->can_unlink_id(*identity);
      if (allowed && !allowed->ok()) {
        log_debug(conn.log, "delete-on-close refused at CREATE",
                  {field("error", allowed->error().display()), field("path", path->display())});
        (void)co_await Handle::close(std::move(handle));
        co_return HandlerResponse::err(allowed->error().to_nt_status());
      }
    }
  }

  auto stat = co_await handle->stat();
  // No Open owns the handle yet, so a failure here has to close it explicitly.
  if (!stat.ok()) {
    (void)co_await Handle::close(std::move(handle));
    co_return HandlerResponse::err(stat.error().to_nt_status());
  }
  const DirEntry& attrs = *stat;

  FileId file_id;
  {
    // Taking the FileId and inserting the Open happen under one hold of the tree's write lock. The
    // map's lock is taken inside it, the same order as in CLOSE; reversing it in one place could
    // deadlock the two.
    auto t = co_await (*tree)->write();
    file_id = t->take_file_id();
    Open open;
    open.path = *path;
    open.file_id = file_id;
    open.handle = std::move(handle);
    open.granted = granted;
    open.writable = write_intent;
    open.is_directory = attrs.is_dir;
    open.delete_on_close = delete_on_close;
    // Moving both permits in ties them to the Open's lifetime, so the session's cap and the
    // server's budget count it for as long as it exists.
    open.counted = std::move(counted);
    open.budgeted = std::move(budgeted);
    t->opens.write()->emplace(file_id, make_open(std::move(open)));
  }
  // Runs after the tree's lock is released and before the response is returned, so the record is
  // in place before the client learns the FileId and can send a watch on it.
  if (attrs.is_dir) co_await record_directory_open(conn, file_id);

  CreateResponse response;
  response.create_action = req.create_disposition == kFileCreate ? kFileCreated : kFileOpened;
  response.creation_time = attrs.created;
  response.last_access_time = attrs.accessed;
  response.last_write_time = attrs.written;
  response.change_time = attrs.changed;
  response.allocation_size = attrs.alloc;
  response.end_of_file = attrs.size;
  response.file_attributes = file_attributes_for(attrs.is_dir);
  response.file_id = file_id;
  if (aapl_reply) response.contexts.push_back(std::move(*aapl_reply));

  HandlerResponse r;
  if (auto written = response.write_to(r.body); !written.ok()) {
    log_error(conn.log, "encode CREATE response", {field("error", written.error().display())});
    co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  }
  co_return r;
}

}  // namespace pelk::smb
