// A kill campaign driver's report to its campaign: one line at a time on standard output, flushed at
// once, so that a line the campaign reads whole was said before whatever the driver did next, and
// a driver killed mid-line leaves at most a partial last line (which the campaign ignores). It
// also counts the landings whose end is still to be said, so that "idle" comes after every one.
//
// Thread-safety: any threads; one lock around each line, the count an atomic.
#pragma once

#include <atomic>
#include <mutex>
#include <string_view>

namespace pelk::campaign {

class DriverLines {
 public:
  void say(std::string_view line);

  // A landing whose end will be said; and its end, said.
  void end_owed() { ends_owed_.fetch_add(1); }
  void end_said() { ends_owed_.fetch_sub(1); }
  int ends_owed() const { return ends_owed_.load(); }

 private:
  std::mutex mu_;
  std::atomic<int> ends_owed_{0};
};

}  // namespace pelk::campaign
