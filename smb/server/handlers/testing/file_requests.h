// What file requests carry besides the CREATE body (testing/request_frames.h): create contexts and
// the CLOSE, READ, WRITE and FLUSH bodies, built by hand as clients send them, for the handler and
// dispatch tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "smb/protocol/messages/file_id.h"

namespace pelk::smb::testing {

using Bytes = std::vector<uint8_t>;

// A chain of one context.
Bytes context_chain(std::string_view name, const Bytes& data);
// An AAPL query's data: CommandCode, Reserved, RequestBitmap, ClientCapabilities.
Bytes aapl_query(uint32_t command_code, uint64_t request_bitmap);

Bytes close_body(const FileId& file, uint16_t flags = 0);
Bytes read_body(FileId file, uint64_t offset, uint32_t length, uint32_t minimum_count = 0);
// `length` says how many bytes are written; the body carries `data` (one byte at least).
Bytes write_body(FileId file, uint64_t offset, std::string_view data, uint32_t flags = 0,
                 std::optional<uint32_t> length = {});
Bytes flush_body(FileId file);

}  // namespace pelk::smb::testing
