/*
 * Keeps the start of one wait and judges each busy attempt against it, through a clock and a pause
 * that this thread can replace.
 */
#include "daemon/service/write/save/busy_wait.h"

#include <thread>
#include <utility>

#include "daemon/core/index/turns.h"

namespace pelk::service {
namespace {

thread_local BusyTime TIME;

BusyWait::Clock::time_point now() {
  if (!TIME.now) return BusyWait::Clock::now();
  return BusyWait::Clock::time_point(std::chrono::nanoseconds(TIME.now()));
}

}  // namespace

void set_busy_time(BusyTime time) { TIME = std::move(time); }

bool BusyWait::again() {
  const Clock::time_point at = now();
  if (!since_) since_ = at;
  // The bound runs from the first busy attempt even through an install, so after a 20 s install
  // the next busy attempt with none running answers false.
  return installs_.load(std::memory_order_acquire) > 0 || at - *since_ < kBusyBound;
}

void BusyWait::pause() const {
  if (TIME.pause) {
    TIME.pause(kBusyPause);
  } else {
    std::this_thread::sleep_for(kBusyPause);
  }
  index::spent_waiting(kBusyPause);
}

BusyWait::Clock::duration BusyWait::waited() const { return since_ ? now() - *since_ : Clock::duration{}; }

}  // namespace pelk::service
