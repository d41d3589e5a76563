#include "smb/server/dispatch/request_watch.h"

#include <cstdlib>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

namespace pelk::smb {

asio::awaitable<void> in_flight_watchdog(LogContext log, const Smb2Header& header, std::chrono::nanoseconds after) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(after);
  co_await timer.async_wait(asio::use_awaitable);
  log_warn(log, fmt::format("request still in flight after {}s", kInFlightWarning.count()),
           {field("cmd", command_name(header.command)), field("mid", header.message_id)});
  timer.expires_at(asio::steady_timer::time_point::max());
  co_await timer.async_wait(asio::use_awaitable);
}

void note_request_time(const LogContext& log, const Smb2Header& header, uint32_t status,
                       std::chrono::nanoseconds elapsed, bool timing) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  const bool slow = elapsed >= kSlowRequest;
  if (!slow && !timing) return;
  log_warn(log, slow ? "slow request" : "request",
            {field("cmd", command_name(header.command)), field("mid", header.message_id),
             field("status", fmt::format("0x{:08x}", status)), field("elapsed_ms", ms)});
}

bool request_timing_enabled() {
  static const bool enabled = std::getenv("PELK_SMB_TIMING") != nullptr;
  return enabled;
}

}  // namespace pelk::smb
