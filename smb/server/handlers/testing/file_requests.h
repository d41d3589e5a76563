// What CREATE, CLOSE, READ, WRITE and LOCK requests carry besides the CREATE body
// (testing/request_frames.h): create contexts and the CLOSE, READ, WRITE and LOCK bodies, built by
// hand as clients send them, for the handler tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "smb/protocol/messages/file_id.h"
#include "smb/protocol/messages/lock.h"

namespace pelk::smb::testing {

using Bytes = std::vector<uint8_t>;

// A chain of one context.
Bytes context_chain(std::string_view name, const Bytes& data);
// An AAPL query's data: CommandCode, Reserved, RequestBitmap, ClientCapabilities.
Bytes aapl_query(uint32_t command_code, uint64_t request_bitmap);

Bytes flush_body(const FileId& file);

Bytes close_body(const FileId& file, uint16_t flags = 0);
// A LOCK body naming these elements, LockCount their number.
Bytes lock_body(const FileId& file, const std::vector<LockElement>& locks);

// A READ of `length` bytes at `offset`, at least `minimum_count` of them, the data wanted at 0x50
// (after the response's fixed part).
Bytes read_body(const FileId& file, uint64_t offset, uint32_t length, uint32_t minimum_count = 0);
// A WRITE carrying `data` (one byte at least); `length` says how many bytes are written, by default
// as many as `data` holds.
Bytes write_body(const FileId& file, uint64_t offset, std::string_view data, uint32_t flags = 0,
                 std::optional<uint32_t> length = {});

}  // namespace pelk::smb::testing
