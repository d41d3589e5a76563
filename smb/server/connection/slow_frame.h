// slow_frame: the report of frames that took 500 ms or more from arrival to done. Every slow frame
// is counted; the first 200 are written, then only the ones whose count is a power of two, so a
// connection stuck behind a slow store cannot flood standard error. Thread-safe: the count is atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pelk::smb {

class SlowFrames {
 public:
  // Counts the frame if it was slow and gives the line to write (newline included), if any.
  // `wall_ms` is the wall-clock time in ms since 1970 the line shows.
  std::optional<std::string> note(std::span<const uint8_t> frame, std::chrono::nanoseconds queued, bool in_lane,
                                  std::chrono::nanoseconds running, int64_t wall_ms);

 private:
  std::atomic<uint64_t> count_{0};
};

// The process's report: notes the frame on one process-wide count and writes its line, if any,
// to standard error. `in_lane` is whether the frame's admission was other than a single read.
void slow_frame(std::span<const uint8_t> frame, std::chrono::nanoseconds queued, bool in_lane,
                std::chrono::nanoseconds running);

}  // namespace pelk::smb
