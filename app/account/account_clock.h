// The account model's clock: the wall date (session ends, the browser's deadline) and pauses that
// keep counting while the machine sleeps (the pause between passes and the 600 seconds the browser
// has), so a laptop that slept through a pause passes again as it wakes, not a pause later. The
// live one arms a timerfd on CLOCK_BOOTTIME and waits for it on the GUI thread's event loop; tests
// give a clock they move themselves (testing/manual_clock.h).
// Thread-safety: a clock and its pauses belong to the GUI thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace pelk::app::account {

// A pause in progress; destroying it before it ends means it never fires.
class AccountPause {
 public:
  virtual ~AccountPause() = default;
};

class AccountClock {
 public:
  using Date = std::chrono::system_clock::time_point;
  virtual ~AccountClock() = default;
  virtual Date now() const = 0;
  // Runs `fire` on the GUI thread once `seconds` have passed, sleep included.
  virtual std::unique_ptr<AccountPause> after(double seconds, std::function<void()> fire) = 0;

  // The wall clock and CLOCK_BOOTTIME.
  static std::shared_ptr<AccountClock> live();
};

}  // namespace pelk::app::account
