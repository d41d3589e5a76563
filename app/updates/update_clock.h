// Time for the update offer: the wall clock for every decision (a reminder is a moment of the
// calendar), sleeps on the monotonic clock for the safe-moment wait, and wake-ups at a moment of
// the wall clock for reminders, so a reminder set for 20:00 comes at 20:00 even when the machine
// slept through part of the wait (a monotonic sleep stops while the machine is suspended).
// Tests move time themselves (testing/manual_update_clock.h).
//
// A WaitCancel ends the task it is handed to: its pending sleep or wake-up ends at once without
// calling back, and the task's next look at `cancelled` stops it.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace pelk::desktop {
class SleepWatcher;
}

namespace pelk::app::updates {

class WaitCancel {
 public:
  bool cancelled() const { return cancelled_; }
  void cancel();
  // `drop` runs once when the task is cancelled; forget stops that.
  int onCancel(std::function<void()> drop);
  void forget(int id);

 private:
  bool cancelled_ = false;
  int next_ = 0;
  std::map<int, std::function<void()>> drops_;
};
using WaitToken = std::shared_ptr<WaitCancel>;
inline WaitToken newWaitToken() { return std::make_shared<WaitCancel>(); }

class UpdateClock {
 public:
  virtual ~UpdateClock() = default;
  // Milliseconds since 1970 UTC on the wall clock.
  virtual int64_t nowMs() const = 0;
  // `done` on context's thread once `ms` have passed on the monotonic clock; never once the
  // token is cancelled or the context has gone.
  virtual void sleep(QObject* context, int64_t ms, const WaitToken& token, std::function<void()> done) = 0;
  // `done` once the wall clock reaches `at_ms` (at once when it already has), suspend or not;
  // never once the token is cancelled or the context has gone.
  virtual void wakeAt(QObject* context, int64_t at_ms, const WaitToken& token, std::function<void()> done) = 0;

  // The system's clocks. A wake-up waits on a CLOCK_REALTIME timerfd armed for the absolute
  // moment, armed again at each of the watcher's returns from sleep (when one is given).
  static std::shared_ptr<UpdateClock> live(desktop::SleepWatcher* watcher = nullptr);
};

}  // namespace pelk::app::updates
