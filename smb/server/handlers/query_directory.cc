#include "smb/server/handlers/query_directory.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "smb/protocol/framing.h"
#include "smb/protocol/messages/info.h"
#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"
#include "smb/server/handlers/dir_entry_encoders.h"
#include "smb/server/handlers/lookups.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/request_body.h"
#include "smb/server/runtime/smb_log.h"
#include "smb/server/state/connection.h"

namespace pelk::smb {
namespace {

// The fixed part of a QUERY_DIRECTORY response in front of its buffer.
constexpr size_t kResponseFixedPart = 8;

size_t padded(size_t length) { return (length + 7) & ~size_t{7}; }

// What a page may hold: what the client asked for, what the connection reads at most, and what a
// frame carries beside the header.
size_t page_cap(uint32_t output_buffer_length, uint32_t max_read) {
  return std::min({size_t{output_buffer_length}, size_t{max_read}, kMaxFramePayload - kHeaderSize - kResponseFixedPart});
}

struct Page {
  Bytes buffer;
  // The first entry due did not fit on its own; the cursor has not moved.
  bool first_too_large = false;
};

// Entries from the cursor's position on, each 8-aligned and padded, chained by NextEntryOffset,
// as long as they fit in `cap`; the cursor moves past every entry taken.
Page fill_page(DirCursor& cursor, uint8_t information_class, size_t cap, bool single) {
  Page page;
  Writer chain(page.buffer);  // begins at the buffer's start: entry offsets are patched through it
  size_t previous = 0;
  while (cursor.position < cursor.entries.size()) {
    const DirEntry& entry = cursor.entries[cursor.position];
    Bytes encoded = encode_dir_entry(information_class, entry, entry.file_id);
    if (encoded.empty()) {
      ++cursor.position;
      continue;
    }
    const size_t start = page.buffer.size();
    const size_t end = start + padded(encoded.size());
    if (end > cap) {
      page.first_too_large = start == 0;
      break;
    }
    if (start != 0) {
      chain.patch_u32(previous, static_cast<uint32_t>(start - previous));
    }
    page.buffer.insert(page.buffer.end(), encoded.begin(), encoded.end());
    page.buffer.resize(end);
    previous = start;
    ++cursor.position;
    if (single) break;
  }
  return page;
}

std::optional<std::string> pattern_of(const std::string& text) {
  if (text.empty() || text == "*") return std::nullopt;
  return text;
}

}  // namespace

asio::awaitable<HandlerResponse> handle_query_directory(RequestContext& ctx, const Smb2Header& header,
                                                        std::span<const uint8_t> request) {
  Connection& conn = *ctx.conn;
  auto req = QueryDirectoryRequest::parse(request_body(request));
  if (!req.ok()) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
  if (!is_dir_entry_class(req->file_information_class)) co_return HandlerResponse::err(STATUS_INVALID_INFO_CLASS);
  auto tree = co_await lookup_session_tree(conn, header);
  if (!tree.ok()) co_return HandlerResponse::err(tree.error());
  SharedOpen open = co_await lookup_open(*tree, req->file_id);
  if (!open) co_return HandlerResponse::err(STATUS_FILE_CLOSED);

  const std::string pattern_text = utf16le_to_string(req->file_name);
  const bool restart = (req->flags & (kRestartScans | kReopen)) != 0;
  const bool single = (req->flags & kReturnSingleEntry) != 0;

  bool relisted = false;
  {
    auto held = co_await open->write();
    if (!held->is_directory) co_return HandlerResponse::err(STATUS_INVALID_PARAMETER);
    if (!held->dir_cursor || restart) {
      if (!held->handle) co_return HandlerResponse::err(STATUS_FILE_CLOSED);
      std::optional<std::string> pattern = pattern_of(pattern_text);
      auto entries = co_await held->handle->list_dir(pattern);
      if (!entries.ok()) co_return HandlerResponse::err(entries.error().to_nt_status());
      held->dir_cursor = DirCursor{.entries = std::move(*entries), .pattern = std::move(pattern), .position = 0};
      relisted = true;
    }
  }

  // Other requests on the open may run here; the cursor stays in place for the fill.
  Page page;
  uint64_t from = 0, to = 0, total = 0;
  uint64_t fid = 0;
  {
    auto held = co_await open->write();
    fid = held->file_id.volatile_;
    if (held->dir_cursor) {
      DirCursor& cursor = *held->dir_cursor;
      from = cursor.position;
      page = fill_page(cursor, req->file_information_class, page_cap(req->output_buffer_length, conn.max_read.load()),
                       single);
      to = cursor.position;
      total = cursor.entries.size();
    }
  }
  log_debug(conn.log, "probe query_directory",
            {field("fid", fid), field("flags", fmt::format("{:#x}", req->flags)), field("index", req->file_index),
             field("class", req->file_information_class), field("pattern", pattern_text),
             field("cap", req->output_buffer_length), field("relisted", relisted), field("from", from), field("to", to),
             field("total", total)});

  if (page.first_too_large) co_return HandlerResponse::err(STATUS_INFO_LENGTH_MISMATCH);
  if (page.buffer.empty()) co_return HandlerResponse::err(STATUS_NO_MORE_FILES);
  HandlerResponse r;
  (void)QueryDirectoryResponse{.buffer = page.buffer}.write_to(r.body);
  co_return r;
}

}  // namespace pelk::smb
