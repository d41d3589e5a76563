#include "smb/server/handlers/ioctl.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "smb/protocol/messages/ioctl.h"
#include "smb/protocol/messages/negotiate.h"
#include "smb/server/backend/records.h"
#include "smb/server/handlers/negotiate.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/request_body.h"
#include "smb/server/runtime/smb_log.h"
#include "smb/server/state/connection.h"

namespace pelk::smb {
namespace {

constexpr uint32_t kFileReadData = 0x00000001;
constexpr uint32_t kFileWriteData = 0x00000002;

// The output's status beside its bytes: a pipe answer with more to read is STATUS_BUFFER_OVERFLOW.
struct Output {
  Bytes bytes;
  uint32_t status = STATUS_SUCCESS;
};

// The length of the fixed output a control code answers with; none for the pipe transaction,
// whose answer the handle sizes to the request's bound.
std::optional<size_t> fixed_output_size(uint32_t ctl_code) {
  switch (ctl_code) {
    case kFsctlValidateNegotiateInfo: return ValidateNegotiateInfoResponse::kSize;
    case kFsctlSrvRequestResumeKey: return ResumeKeyResponse::kSize;
    case kFsctlSrvCopyChunk:
    case kFsctlSrvCopyChunkWrite: return CopyChunkResponse::kSize;
    default: return std::nullopt;
  }
}

// The values this connection's NEGOTIATE answer gave, which the client compares with what it was
// told (an SMB1 opening settled on 2.0.2 told it no capabilities); its own view in the input is
// not read. Dialect 0 before a dialect is settled.
Bytes validate_negotiate_info(const Connection& conn) {
  std::optional<Dialect> dialect;
  uint32_t capabilities = 0;
  {
    auto held = conn.dialect.read();
    dialect = *held;
    capabilities = conn.capabilities.load(std::memory_order_acquire);
  }
  Bytes out;
  ValidateNegotiateInfoResponse{
      .capabilities = capabilities,
      .server_guid = conn.server_guid,
      .security_mode = kServerSecurityMode,
      .dialect = dialect_settled(dialect) ? static_cast<uint16_t>(*dialect) : uint16_t{0},
  }.write_to(out);
  return out;
}

// The resume key and the two copy codes, on a share whose backend copies on its side.
asio::awaitable<Lookup<Bytes>> copy_side(Connection& conn, const Smb2Header& header, const IoctlRequest& req) {
  auto tree = co_await lookup_session_tree(conn, header);
  if (!tree.ok()) co_return std::move(tree).failure();
  std::shared_ptr<ShareBackend> backend;
  {
    auto t = co_await (*tree)->read();
    backend = t->share->backend;
  }
  if ((backend->capabilities() & kCapServerSideCopy) == 0) co_return Err(STATUS_NOT_SUPPORTED);
  if (req.ctl_code != kFsctlSrvRequestResumeKey) co_return co_await ioctl::copy_chunk(*tree, req.file_id, req.input);
  // The key only names the open; its access and handle do not matter until a copy reads it.
  if (!co_await lookup_open(*tree, req.file_id)) co_return Err(STATUS_FILE_CLOSED);
  co_return ioctl::resume_key(req.file_id.persistent, req.file_id.volatile_);
}

// A transaction on an open pipe of the IPC$ share: the handle writes the input and answers with at
// most `max_output_response` bytes.
asio::awaitable<Lookup<Output>> pipe_transceive(Connection& conn, const Smb2Header& header, IoctlRequest& req) {
  auto tree = co_await lookup_session_tree(conn, header);
  if (!tree.ok()) co_return std::move(tree).failure();
  // A file's handle would take the input as a write at offset 0: only pipes carry transactions.
  if (!(*tree)->unguarded().share->is_pipe) co_return Err(STATUS_NOT_SUPPORTED);
  SharedOpen open = co_await lookup_open(*tree, req.file_id);
  if (!open) co_return Err(STATUS_FILE_CLOSED);
  auto held = co_await open->read();
  if (!held->handle) co_return Err(STATUS_FILE_CLOSED);
  auto answer = co_await held->handle->transceive(0, std::move(req.input), req.max_output_response);
  if (!answer.ok()) co_return Err(answer.error().to_nt_status());
  // The rest of a longer answer waits in the pipe for the client's READs.
  co_return Output{.bytes = std::move(answer->output), .status = answer->more ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS};
}

asio::awaitable<Lookup<Output>> serve(Connection& conn, const Smb2Header& header, IoctlRequest& req) {
  // A fixed answer that could not be sent whole is refused before anything is done for it.
  if (auto size = fixed_output_size(req.ctl_code); size && req.max_output_response < *size) {
    co_return Err(STATUS_INVALID_PARAMETER);
  }
  switch (req.ctl_code) {
    case kFsctlValidateNegotiateInfo: co_return Output{.bytes = validate_negotiate_info(conn)};
    case kFsctlSrvRequestResumeKey:
    case kFsctlSrvCopyChunk:
    case kFsctlSrvCopyChunkWrite: {
      auto out = co_await copy_side(conn, header, req);
      if (!out.ok()) co_return std::move(out).failure();
      co_return Output{.bytes = std::move(out).value()};
    }
    case kFsctlPipeTransceive: co_return co_await pipe_transceive(conn, header, req);
    case kFsctlDfsGetReferrals:
    case kFsctlDfsGetReferralsEx: co_return Err(STATUS_FS_DRIVER_REQUIRED);
    default: co_return Err(STATUS_NOT_SUPPORTED);
  }
}

}  // namespace

namespace ioctl {

Bytes resume_key(uint64_t persistent, uint64_t volatile_) {
  Bytes out;
  ResumeKeyResponse{.key = {persistent, volatile_}}.write_to(out);
  return out;
}

asio::awaitable<Lookup<Bytes>> copy_chunk(const SharedTree& tree, const FileId& destination,
                                          std::span<const uint8_t> input) {
  auto copy = CopyChunkCopy::parse(input);
  if (!copy.ok()) co_return Err(STATUS_INVALID_PARAMETER);
  // Only the whole-file form is served: a client that sends chunks copies by reading and writing.
  if (copy->chunk_count != 0) co_return Err(STATUS_NOT_SUPPORTED);
  if (std::any_of(copy->key_tail.begin(), copy->key_tail.end(), [](uint8_t b) { return b != 0; })) {
    co_return Err(STATUS_INVALID_PARAMETER);
  }
  if (copy->source == destination) co_return Err(STATUS_INVALID_PARAMETER);

  SharedOpen source = co_await lookup_open(tree, copy->source);
  if (!source) co_return Err(STATUS_NO_SUCH_FILE);
  uint64_t identity = 0;
  {
    auto held = co_await source->read();
    if (held->is_directory) co_return Err(STATUS_INVALID_PARAMETER);
    if ((held->granted & kFileReadData) == 0) co_return Err(STATUS_ACCESS_DENIED);
    const std::optional<uint64_t> id = held->handle ? held->handle->identity() : std::nullopt;
    if (!id) co_return Err(STATUS_NOT_SUPPORTED);
    identity = *id;
  }

  SharedOpen target = co_await lookup_open(tree, destination);
  if (!target) co_return Err(STATUS_FILE_CLOSED);
  auto held = co_await target->read();
  if (held->is_directory) co_return Err(STATUS_INVALID_PARAMETER);
  if (!held->writable || (held->granted & kFileWriteData) == 0) co_return Err(STATUS_ACCESS_DENIED);
  if (!held->handle) co_return Err(STATUS_FILE_CLOSED);
  // No fallback to reading and writing: a handle that cannot copy this way refuses the request.
  auto copied = co_await held->handle->copy_from(identity);
  if (!copied) co_return Err(STATUS_NOT_SUPPORTED);
  if (!copied->ok()) co_return Err(copied->error().to_nt_status());
  Bytes out;
  CopyChunkResponse{}.write_to(out);
  co_return out;
}

}  // namespace ioctl

asio::awaitable<HandlerResponse> handle_ioctl(RequestContext& ctx, const Smb2Header& header,
                                              std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  auto req = IoctlRequest::parse(request_body(request));
  if (!req.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  auto output = co_await serve(conn, header, *req);
  if (!output.ok()) co_return HandlerResponse::err(output.error());

  HandlerResponse r;
  r.status = output->status;
  if (output->bytes.size() > req->max_output_response) {
    // The client sized its buffer by the bound; the rest would overrun it.
    if (!conn.over_delivery_warned.exchange(true)) {
      log_warn(conn.log, "IOCTL: the pipe answered more bytes than the request's bound; the excess is dropped",
               {field("bound", req->max_output_response), field("returned", output->bytes.size())});
    }
    output->bytes.resize(req->max_output_response);
    r.status = STATUS_BUFFER_OVERFLOW;
  }
  // The output is at most a u32-sized bound long, so its length always encodes.
  (void)IoctlResponse{.ctl_code = req->ctl_code, .file_id = req->file_id, .output = std::move(output->bytes)}.write_to(
      r.body);
  co_return r;
}

}  // namespace pelk::smb
