#include "smb/server/handlers/read_write.h"

#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "smb/protocol/messages/close.h"
#include "smb/protocol/messages/read_write.h"
#include "smb/protocol/messages/small_bodies.h"
#include "smb/server/handlers/committing.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/request_body.h"
#include "smb/server/runtime/smb_log.h"
#include "smb/server/state/connection.h"

namespace pelk::smb {
namespace {

// Byte positions are signed 64-bit on the backends' side: a range ending past the largest one
// would wrap there, so it is refused before any backend sees it.
bool range_fits(uint64_t offset, uint32_t length) {
  constexpr uint64_t kLastPosition = std::numeric_limits<int64_t>::max();
  return offset <= kLastPosition && length <= kLastPosition - offset;
}

// READ and WRITE alike: a length over the connection's limit, or a range past the last position.
bool request_fits(uint32_t length, uint32_t limit, uint64_t offset) {
  return length <= limit && range_fits(offset, length);
}

// No file a share keeps grows past 16 TiB less 64 KiB, the bound clients know from their own disks:
// a WRITE of bytes ending beyond it is refused rather than handed to a backend that would make a
// file no client can copy back. A WRITE of no bytes changes nothing and is let through.
constexpr uint64_t kLargestFileEnd = 0xFFFFFFF0000ULL;
bool write_end_fits(uint64_t offset, uint32_t length) {
  return length == 0 || (offset <= kLargestFileEnd && length <= kLargestFileEnd - offset);
}

// The status refusing a READ or WRITE on this open, or none when it may go on: without one of
// `access_bits` it is denied (and `refused` logged), without its handle it is closed.
std::optional<uint32_t> refusal(const Connection& conn, const Open& open, uint32_t access_bits,
                                std::string_view refused) {
  if ((open.granted & access_bits) == 0) {
    log_warn(conn.log, refused, {field("granted", fmt::format("{:#x}", open.granted))});
    return STATUS_ACCESS_DENIED;
  }
  if (!open.handle) return STATUS_FILE_CLOSED;
  return std::nullopt;
}

// The open a request names, or the status to answer with.
asio::awaitable<Lookup<SharedOpen>> find_open(Connection& conn, const Smb2Header& header, const FileId& file_id) {
  auto tree = co_await lookup_session_tree(conn, header);
  if (!tree.ok()) co_return Err(tree.error());
  co_return co_await smb::find_open(*tree, file_id);
}

}  // namespace

asio::awaitable<HandlerResponse> handle_read(RequestContext& ctx, const Smb2Header& header,
                                             std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  auto req = ReadRequest::parse(request_body(request));
  if (!req.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  if (!request_fits(req->length, conn.max_read.load(), req->offset)) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);

  auto open = co_await find_open(conn, header, req->file_id);
  if (!open.ok()) co_return HandlerResponse::err(open.error());

  SmbResult<Bytes> bytes = Err(SmbError(SmbError::Io));
  {
    auto held = co_await (*open)->read();
    if (auto refused = refusal(conn, *held, kReadAccessBits, "READ refused: the open was not granted read access")) {
      co_return HandlerResponse::err(*refused);
    }
    bytes = co_await held->handle->read(req->offset, req->length);
  }
  if (!bytes.ok()) co_return HandlerResponse::err(bytes.error().to_nt_status());
  if (bytes->size() > req->length) {
    // A client sized its buffer by `length`; more would overrun it or be taken for the next reply.
    if (!conn.over_delivery_warned.exchange(true)) {
      log_warn(conn.log, "READ: the backend returned more bytes than asked for; the excess is dropped",
               {field("asked", req->length), field("returned", bytes->size())});
    }
    bytes->resize(req->length);
  }
  // Fewer bytes than the client said it can use (MinimumCount) are the end of the file to it, as
  // nothing at all is for a read that asked for some.
  if (bytes->size() < req->minimum_count || (bytes->empty() && req->length != 0)) {
    co_return HandlerResponse::err(STATUS_END_OF_FILE);
  }

  // The bytes go out from the buffer the backend filled: the body is the fixed part alone.
  HandlerResponse r;
  (void)ReadResponse{.data = *bytes}.write_fixed_to(r.body);
  r.payload = std::move(*bytes);
  co_return r;
}

asio::awaitable<HandlerResponse> handle_write(RequestContext& ctx, const Smb2Header& header,
                                              std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  auto req = WriteRequest::parse(request_body(request));
  if (!req.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  if (!request_fits(req->length, conn.max_write.load(), req->offset) || !write_end_fits(req->offset, req->length)) {
    co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  }

  auto tree = co_await lookup_session_tree(conn, header);
  if (!tree.ok()) co_return HandlerResponse::err(tree.error());
  if (!(*tree)->unguarded().writable) co_return HandlerResponse::err(STATUS_ACCESS_DENIED);
  auto open = co_await find_open(*tree, req->file_id);
  if (!open.ok()) co_return HandlerResponse::err(open.error());

  SmbResult<uint32_t> count = Err(SmbError(SmbError::Io));
  {
    auto held = co_await (*open)->read();
    if (auto refused = refusal(conn, *held, kWriteAccessBits, "WRITE refused: the open was not granted write access")) {
      co_return HandlerResponse::err(*refused);
    }
    // The bytes stay where the frame holds them until the backend has taken them.
    count = co_await held->handle->write(req->offset, req->data);
  }
  if (!count.ok()) co_return HandlerResponse::err(count.error().to_nt_status());

  if (req->flags & kWriteFlagWriteThrough) {
    auto held = co_await (*open)->read();
    // A CLOSE that came in between has taken the handle, and flushed with it.
    if (held->handle) {
      auto flushed = co_await held->handle->flush();
      if (!flushed.ok()) co_return HandlerResponse::err(flushed.error().to_nt_status());
    }
  }

  HandlerResponse r;
  (void)WriteResponse{.count = *count}.write_to(r.body);
  co_return r;
}

asio::awaitable<HandlerResponse> handle_flush(RequestContext& ctx, const Smb2Header& header,
                                              std::span<const uint8_t> request) {
  auto req = FlushRequest::parse(request_body(request));
  if (!req.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  auto open = co_await find_open(*ctx.conn, header, FileId{req->file_id_persistent, req->file_id_volatile});
  if (!open.ok()) co_return HandlerResponse::err(open.error());

  {
    auto held = co_await (*open)->read();
    if (!held->handle) co_return HandlerResponse::err(STATUS_FILE_CLOSED);
    if (lands_a_save(*held->handle, held->delete_on_close)) committing(ctx);
    auto flushed = co_await held->handle->flush();
    if (!flushed.ok()) co_return HandlerResponse::err(flushed.error().to_nt_status());
  }

  HandlerResponse r;
  (void)FlushResponse{}.write_to(r.body);
  co_return r;
}

}  // namespace pelk::smb
