// The short sentences the storage figures reach the person in: sizes in gigabytes, the room for
// the cache, the cache's summary and limit lines. A gigabyte is 1,000,000,000 bytes.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/spine/daemon/online_only_result.h"
#include "app/spine/daemon/wire_text.h"

namespace pelk::app::models {

// "1.23 TB", "2 TB", "13 GB", "less than 1 GB".
std::string gigabytesText(double gigabytes);
// "This device has room for about 12 GB in the cache right now." or its less-than-1-GB form.
std::string roomText(uint64_t bytes);
// What is held on this device (`a` + `b` bytes) and what of it is kept offline (`kept` bytes in
// `keptFiles` files).
std::string cacheSummaryLine(uint64_t a, uint64_t b, uint64_t kept, uint64_t keptFiles);
// "Limit 50 GB · using 12 GB · room for about 30 GB more right now."; `room` all ones when unknown.
std::string limitLine(int64_t limitGB, uint64_t used, uint64_t room);

// The eight bytes at `at` as a big-endian number; 0 when fewer remain.
uint64_t readUInt64BE(BodyView bytes, size_t at);

// What "make online only" did to an item, read where the daemon's replies are read.
using app::OnlineOnlyResult;
using app::onlineOnlyLine;

}  // namespace pelk::app::models
