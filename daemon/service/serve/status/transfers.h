// Operation 19: the transfers in progress or stuck over all serving drives, one XFER record per
// row, and on request each row's stop reason (what the person can do: 1 try again, 2 sign in,
// 3 free up space).
//
// Thread-safety: runs on connection threads; each drive's warm set and index are read under their
// own locks, one at a time.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/entries/entry.h"
#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/serve/wire/connection_handler.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::service::status {

// Row flags.
inline constexpr uint8_t kXferFolder = 0x01;
inline constexpr uint8_t kXferPinned = 0x04;
inline constexpr uint8_t kXferAllHere = 0x08;
inline constexpr uint8_t kXferOwed = 0x10;
inline constexpr uint8_t kXferPinFailed = 0x20;
inline constexpr uint8_t kXferWarming = 0x40;
inline constexpr uint8_t kXferElsewhere = 0x80;

struct TransferRow {
  wire::Transfer record;
  uint8_t stop = 0;
};

// One drive's rows from its transfer entries, the files being warmed and its reachability.
std::vector<TransferRow> transfer_rows(const std::string& label, const std::vector<index::FileEntry>& entries,
                                       const std::set<int64_t>& warming, reach::ReachState state);

// Body: empty, or one byte; the byte 1 asks for the stop reasons.
wire::OpResult transfers(Fleet& fleet, const wire::Request& request);

}  // namespace pelk::service::status
