/*
 * Adds up a frame's queued and running time, counts it if slow and builds the report line for the
 * counts that are to be written; slow_frame() does this on one process-wide count.
 */
#include "smb/server/connection/slow_frame.h"

#include <bit>
#include <cstdio>

#include "platform/clock.h"
#include "smb/protocol/header.h"

namespace pelk::smb {
namespace {

constexpr auto kSlow = std::chrono::milliseconds(500);
constexpr uint64_t kAlwaysReported = 200;

// Cuts off fractions, so the parts can add up to less than the total: 100.6 ms and 400.6 ms show
// as 100, 400 and 501.
int64_t ms(std::chrono::nanoseconds d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

}  // namespace

std::optional<std::string> SlowFrames::note(std::span<const uint8_t> frame, std::chrono::nanoseconds queued,
                                            bool in_lane, std::chrono::nanoseconds running, int64_t wall_ms) {
  // The sum decides: 300 ms queued and 300 ms running make a slow frame, though neither part
  // reaches 500.
  const auto total = queued + running;
  if (total < kSlow) return std::nullopt;
  // fetch_add gives the old value, so the first slow frame gets 1 and no two threads share a
  // number.
  const uint64_t count = count_.fetch_add(1) + 1;
  if (count > kAlwaysReported && !std::has_single_bit(count)) return std::nullopt;
  auto parsed = Smb2Header::parse(frame);
  const std::string name = parsed ? std::string(command_name(parsed->header.command)) : "unparsed";
  return "pelkos-smb: an SMB " + name + " took " + std::to_string(ms(total)) + " ms at unix ms " +
         std::to_string(wall_ms) + ": " + std::to_string(ms(queued)) + " ms queued " +
         (in_lane ? "in the lane" : "as a read") + ", " + std::to_string(ms(running)) + " ms running (" +
         std::to_string(count) + " so far)\n";
}

void slow_frame(std::span<const uint8_t> frame, std::chrono::nanoseconds queued, bool in_lane,
                std::chrono::nanoseconds running) {
  static SlowFrames process_wide;
  if (auto line = process_wide.note(frame, queued, in_lane, running, platform::wall_millis())) {
    std::fputs(line->c_str(), stderr);
  }
}

}  // namespace pelk::smb
