// The retention worker of a drive: every minute it releases the retained items whose window has
// ended (and the autosave and app-cache noise that goes sooner), and at most every 10 minutes it
// makes the run a full one, which also weighs what retention holds against its budget and names the
// items kept past their window. What it did goes to the daemon log; when it last ran and how many
// items it released go to the drive's retention record, which the trash figures report.
//
// Thread-safety: a RetentionCycle belongs to the worker's thread; it takes the record's own lock
// only to update it. retention_worker is a thread body that never returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "daemon/core/index/error.h"
#include "daemon/core/index/retain/expiry.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/drives/open/open_index.h"
#include "platform/clock.h"

namespace pelk::service {

// What retention may hold before the log says it is over budget: 1 TiB.
inline constexpr uint64_t kRetentionBudget = 1'099'511'627'776;

// "retaining deleted and replaced generations for {days} days (...), up to 1024 GB".
std::string retaining_line(uint64_t window_secs);

class RetentionCycle {
 public:
  // One expiry run at `now_secs`; a limit asks for the budget check too (a full run).
  using Expire = std::function<index::IndexResult<retain::Expiry>(int64_t now_secs, std::optional<uint64_t> limit)>;

  static constexpr std::chrono::seconds kCycle{60};
  static constexpr std::chrono::seconds kFullEvery{600};

  // `clock` is monotonic nanoseconds, `wall` Unix milliseconds (0 before 1970).
  RetentionCycle(std::string label, Expire expire, Guarded<Daemon::RetentionPass>& record, platform::NanosClock clock,
                 std::function<int64_t()> wall);

  // One cycle, after the worker slept a minute.
  void run();

 private:
  std::string label_;
  Expire expire_;
  Guarded<Daemon::RetentionPass>& record_;
  platform::NanosClock clock_;
  std::function<int64_t()> wall_;
  std::optional<int64_t> last_full_;
};

// The thread body, on a worker thread: its own index connection, the start line, then a run every
// minute through `nap`, forever.
void retention_worker(const std::shared_ptr<Daemon>& drive, const RetryNap& nap);

}  // namespace pelk::service
