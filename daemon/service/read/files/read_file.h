// Reading a file's bytes for a client: the whole file (operation 1) or a range of it, optionally
// held to the content version the reader opened (operation 4). The span comes from the drive's
// read connection (never held across a fetch); a file another Mac is still uploading is refused;
// the bytes come through the drive's fetch pool; a failed fetch becomes a refusal that says
// whether the store is unreachable or refusing the credentials.
//
// Thread-safety: runs on connection threads, several at once per drive. It takes, one after
// another and never two at once: the last-read lock, the read connection's lock, then (inside the
// pool) the cache lock and the pool's own locks.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/reply.h"

namespace pelk::service {

// The largest range one reply carries: the frame cap.
inline constexpr uint64_t kReadCap = 268435456;
inline constexpr uint8_t kReplaced = 0xF9;
inline constexpr uint8_t kCannotFetch = 0xFA;
// A read that took this long is logged with where its time went.
inline constexpr std::chrono::milliseconds kSlowRead{500};

using Clock = std::chrono::steady_clock;

// Bytes [offset, offset + length) of the file, clipped to its end; with `pinned`, a file no longer
// at `version` is refused with 0xF9 (even for an empty range).
Result<std::vector<uint8_t>, wire::OpError> hydrate(Daemon& drive, uint64_t id, uint64_t offset, uint64_t length,
                                                    bool pinned, uint64_t version);

// What the client is told of a fetch that began at `began` and failed with `error`.
wire::OpError read_failed(Daemon& drive, const std::string& name, Clock::time_point began, const std::string& error);

}  // namespace pelk::service
