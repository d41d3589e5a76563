#include "smb/server/handlers/set_info.h"

#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "smb/protocol/messages/info.h"
#include "smb/protocol/path.h"
#include "smb/protocol/reader.h"
#include "smb/protocol/utf16.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/request_body.h"
#include "smb/server/runtime/smb_log.h"
#include "smb/server/state/connection.h"
#include "smb/server/state/open.h"
#include "smb/server/state/tree_connect.h"

namespace pelk::smb {
namespace {

// File information classes a client may set.
constexpr uint8_t kFileBasic = 4, kFileRename = 10, kFileDisposition = 13, kFileAllocation = 19,
                  kFileEndOfFile = 20;

constexpr uint32_t kFileWriteData = 0x00000002;
constexpr uint32_t kFileWriteAttributes = 0x00000100;
constexpr uint32_t kDelete = 0x00010000;

constexpr size_t kBasicInformationBytes = 36;  // the four times and FileAttributes
constexpr size_t kRenameHeadBytes = 20;        // ReplaceIfExists, reserved, RootDirectory, FileNameLength
constexpr size_t kEndOfFileBytes = 8;

// "Do not change" (0), and the two that stop and resume the server's own updates of a time
// (-1, -2): this server makes no updates of its own to stop, so all three leave the time alone.
constexpr uint64_t kStopUpdating = 0xFFFFFFFFFFFFFFFF;
constexpr uint64_t kResumeUpdating = 0xFFFFFFFFFFFFFFFE;

uint32_t access_needed(uint8_t info_class) {
  switch (info_class) {
    case kFileBasic: return kFileWriteAttributes;
    case kFileRename:
    case kFileDisposition: return kDelete;
    case kFileAllocation:
    case kFileEndOfFile: return kFileWriteData;
    default: return 0;
  }
}

// Fields of a buffer whose length the caller has checked.
uint64_t u64_at(std::span<const uint8_t> b, size_t at) { return Reader(b, "SetInfoBuffer", at).u64("value").value_or(0); }
uint32_t u32_at(std::span<const uint8_t> b, size_t at) { return Reader(b, "SetInfoBuffer", at).u32("value").value_or(0); }

// A target whose first component starts with a colon names a stream of the share root (":new"),
// or the root itself ("::$DATA"), not a file: no rename of an open can move it there.
bool names_a_root_stream(std::span<const uint16_t> units) {
  if (!units.empty() && (units[0] == '\\' || units[0] == '/')) units = units.subspan(1);
  return !units.empty() && units[0] == ':';
}

// The target of a FileRenameInformation buffer and its ReplaceIfExists, or the status refusing it.
struct RenameTarget {
  SmbPath path;
  bool replace_if_exists = false;
};
Result<RenameTarget, uint32_t> rename_target_of(std::span<const uint8_t> buffer) {
  if (buffer.size() < kRenameHeadBytes) return Err(STATUS_INFO_LENGTH_MISMATCH);
  const uint32_t name_length = u32_at(buffer, 16);
  if (uint64_t{kRenameHeadBytes} + name_length > buffer.size()) return Err(STATUS_INFO_LENGTH_MISMATCH);
  auto units = utf16le_to_units(buffer.subspan(kRenameHeadBytes, name_length));
  if (!units) return Err(STATUS_OBJECT_NAME_INVALID);
  if (names_a_root_stream(*units)) return Err(STATUS_NOT_SUPPORTED);
  auto path = SmbPath::from_utf16(*units);
  if (!path.ok()) return Err(STATUS_OBJECT_NAME_INVALID);
  return RenameTarget{std::move(*path), buffer[0] != 0};
}

asio::awaitable<uint32_t> set_times(const SharedOpen& open, std::span<const uint8_t> buffer) {
  if (buffer.size() < kBasicInformationBytes) co_return STATUS_INFO_LENGTH_MISMATCH;
  const FileTimes times = file_times_of(buffer);
  auto held = co_await open->read();
  if (!held->handle) co_return STATUS_FILE_CLOSED;
  auto set = co_await held->handle->set_times(times);
  co_return set.ok() ? STATUS_SUCCESS : set.error().to_nt_status();
}

asio::awaitable<uint32_t> rename(const SharedOpen& open, ShareBackend& backend, std::span<const uint8_t> buffer) {
  auto target = rename_target_of(buffer);
  if (!target.ok()) co_return target.error();
  SmbPath from;
  std::optional<uint64_t> identity;
  {
    auto held = co_await open->read();
    if (held->handle) {
      if (auto allowed = held->handle->may_rename(target->path); !allowed.ok()) co_return allowed.error().to_nt_status();
      identity = held->handle->identity();
    }
    from = held->path;
  }
  std::optional<SmbResult<void>> renamed;
  if (identity) renamed = co_await backend.rename_id(*identity, target->path, target->replace_if_exists);
  if (!renamed) renamed = co_await backend.rename(std::move(from), target->path, target->replace_if_exists);
  if (!renamed->ok()) co_return renamed->error().to_nt_status();
  auto held = co_await open->write();
  held->path = std::move(target->path);
  co_return STATUS_SUCCESS;
}

asio::awaitable<uint32_t> mark_delete_on_close(const SharedOpen& open, ShareBackend& backend,
                                               std::span<const uint8_t> buffer) {
  if (buffer.empty()) co_return STATUS_INFO_LENGTH_MISMATCH;
  const bool delete_pending = buffer[0] != 0;
  if (delete_pending) {
    std::optional<uint64_t> identity;
    {
      auto held = co_await open->read();
      if (held->handle) {
        if (auto allowed = held->handle->may_delete(); !allowed.ok()) co_return allowed.error().to_nt_status();
        identity = held->handle->identity();
      }
    }
    if (identity) {
      auto allowed = co_await backend.can_unlink_id(*identity);
      if (allowed && !allowed->ok()) co_return allowed->error().to_nt_status();
    }
  }
  auto held = co_await open->write();
  held->delete_on_close = delete_pending;
  co_return STATUS_SUCCESS;
}

asio::awaitable<uint32_t> set_end_of_file(const SharedOpen& open, std::span<const uint8_t> buffer) {
  if (buffer.size() < kEndOfFileBytes) co_return STATUS_INFO_LENGTH_MISMATCH;
  auto held = co_await open->read();
  if (!held->handle) co_return STATUS_FILE_CLOSED;
  auto truncated = co_await held->handle->truncate(u64_at(buffer, 0));
  co_return truncated.ok() ? STATUS_SUCCESS : truncated.error().to_nt_status();
}

}  // namespace

FileTimes file_times_of(std::span<const uint8_t> basic_information) {
  auto time_at = [&](size_t at) -> std::optional<uint64_t> {
    const uint64_t t = u64_at(basic_information, at);
    if (t == 0 || t == kStopUpdating || t == kResumeUpdating) return std::nullopt;
    return t;
  };
  return FileTimes{.created = time_at(0), .accessed = time_at(8), .written = time_at(16), .changed = time_at(24)};
}

asio::awaitable<HandlerResponse> handle_set_info(RequestContext& ctx, const Smb2Header& header,
                                                 std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  auto parsed = SetInfoRequest::parse(request_body(request));
  if (!parsed.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  const SetInfoRequest& req = *parsed;
  const std::optional<InfoType> type = info_type_of(req.info_type);
  if (!type) co_return HandlerResponse::err(STATUS_INVALID_INFO_CLASS);
  if (*type != InfoType::File) co_return HandlerResponse::err(STATUS_NOT_SUPPORTED);

  auto tree = co_await lookup_session_tree(conn, header);
  if (!tree.ok()) co_return HandlerResponse::err(tree.error());
  auto open = co_await find_open(*tree, req.file_id);
  if (!open.ok()) co_return HandlerResponse::err(open.error());

  const uint8_t info_class = req.file_information_class;
  const uint32_t needs = access_needed(info_class);
  uint32_t granted = 0;
  {
    auto held = co_await (*open)->read();
    granted = held->granted;
  }
  log_debug(conn.log, "set_info", {field("class", info_class), field("granted", fmt::format("{:#x}", granted))});
  if ((granted & needs) != needs) {
    log_warn(conn.log, "SET_INFO refused: the open was not granted the access it needs",
             {field("class", info_class), field("granted", fmt::format("{:#x}", granted)),
              field("needs", fmt::format("{:#x}", needs))});
    co_return HandlerResponse::err(STATUS_ACCESS_DENIED);
  }

  std::shared_ptr<ShareBackend> backend;
  {
    auto t = co_await (*tree)->read();
    backend = t->share->backend;
  }
  const std::span<const uint8_t> buffer = req.buffer;
  uint32_t status = STATUS_NOT_SUPPORTED;
  switch (info_class) {
    case kFileBasic: status = co_await set_times(*open, buffer); break;
    case kFileRename: status = co_await rename(*open, *backend, buffer); break;
    case kFileDisposition: status = co_await mark_delete_on_close(*open, *backend, buffer); break;
    case kFileAllocation: status = STATUS_SUCCESS; break;  // sizes follow the data; nothing to reserve
    case kFileEndOfFile: status = co_await set_end_of_file(*open, buffer); break;
    default: break;
  }
  if (status != STATUS_SUCCESS) co_return HandlerResponse::err(status);

  HandlerResponse r;
  (void)SetInfoResponse{}.write_to(r.body);
  co_return r;
}

}  // namespace pelk::smb
