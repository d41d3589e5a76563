// Replies of a scripted daemon, as the tray's support tests and scenes give them: the transfer
// report of the given rows, and a presence answer that nobody else has a file open.
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <vector>

#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::app::views::testing {

inline std::vector<uint8_t> transfersReply(const std::vector<wire::Transfer>& rows) {
  std::vector<uint8_t> out;
  wire::put_u32(out, static_cast<uint32_t>(rows.size()));
  for (const wire::Transfer& r : rows) wire::put_transfer(out, r);
  out.insert(out.end(), rows.size(), 0);
  return out;
}

inline std::vector<uint8_t> nobodyElsewhere() {
  std::vector<uint8_t> out;
  wire::put_u8(out, 1);
  wire::put_text(out, "");
  wire::put_u32(out, 0);
  return out;
}

}  // namespace pelk::app::views::testing
