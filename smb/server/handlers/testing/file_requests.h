// What CREATE and CLOSE requests carry besides the CREATE body (testing/request_frames.h): create
// contexts and the CLOSE body; and the IOCTL body; built by hand as clients send them, for the
// handler and dispatch tests.
#pragma once

#include <cstdint>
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

// An IOCTL body with its input right after the fixed part, marked as a file-system control.
Bytes ioctl_body(uint32_t ctl_code, const FileId& file, const Bytes& input, uint32_t max_output_response = 65536);

}  // namespace pelk::smb::testing
