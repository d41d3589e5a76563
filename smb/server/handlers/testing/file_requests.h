// What CREATE, CLOSE and LOCK requests carry besides the CREATE body (testing/request_frames.h):
// create contexts and the CLOSE and LOCK bodies, built by hand as clients send them, for the
// handler tests.
#pragma once

#include <cstdint>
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

Bytes close_body(const FileId& file, uint16_t flags = 0);
// A LOCK body naming these elements, LockCount their number.
Bytes lock_body(const FileId& file, const std::vector<LockElement>& locks);

}  // namespace pelk::smb::testing
