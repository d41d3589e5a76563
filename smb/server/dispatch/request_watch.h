// How long one request's handler takes: a watchdog that warns once when a handler is still
// running after 5 seconds, and the "slow request" line (250 ms or more; every request with
// PELK_SMB_TIMING set).
//
// Thread-safety: the watchdog runs beside the handler on the same executor; the lines go through
// the log layer.
#pragma once

#include <chrono>
#include <cstdint>

#include <asio/awaitable.hpp>

#include "smb/protocol/header.h"
#include "smb/server/runtime/smb_log.h"

namespace pelk::smb {

inline constexpr std::chrono::seconds kInFlightWarning{5};
inline constexpr std::chrono::milliseconds kSlowRequest{250};

// Waits `after`, warns "request still in flight after 5s" once, then waits until cancelled.
// Raced against the handler, which cancels it by finishing first.
asio::awaitable<void> in_flight_watchdog(LogContext log, const Smb2Header& header, std::chrono::nanoseconds after);

// The line for a handler that took `elapsed` and answered `status`: WARN "slow request" from 250
// ms, else WARN "request" when `timing` (PELK_SMB_TIMING, read once per process).
void note_request_time(const LogContext& log, const Smb2Header& header, uint32_t status,
                       std::chrono::nanoseconds elapsed, bool timing);
bool request_timing_enabled();

}  // namespace pelk::smb
