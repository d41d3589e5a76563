// Time for the mounting models: a reading of the monotonic clock and sleeps that end on the GUI
// thread. The watch loop, the retrying mount, the re-validation's two-second rule and the drive
// list's once-a-minute names question all take their time from a MountClock, so tests move time
// themselves (testing/manual_clock.h) instead of waiting for it.
//
// A TaskCancel ends the task it is handed to: the sleep it is in ends at once, and the task's
// next look at `cancelled` stops it.
//
// Thread-safety: GUI thread only, both classes.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace pelk::mounting {

class TaskCancel {
 public:
  bool cancelled() const { return cancelled_; }
  // Raises the flag and ends every sleep waiting on it.
  void cancel();
  // `wake` runs once when the task is cancelled (at once when it already is); forget stops that.
  int onCancel(std::function<void()> wake);
  void forget(int waker);

 private:
  bool cancelled_ = false;
  int next_ = 0;
  std::map<int, std::function<void()>> wakers_;
};
using CancelToken = std::shared_ptr<TaskCancel>;
inline CancelToken newCancelToken() { return std::make_shared<TaskCancel>(); }

class MountClock {
 public:
  virtual ~MountClock() = default;
  // Nanoseconds on the monotonic clock.
  virtual int64_t nowNanos() const = 0;
  // Calls `done` on context's thread once `ms` milliseconds have passed, or soon after `cancel`
  // is raised, whichever comes first; never once context has gone. A null cancel never ends early.
  virtual void sleep(QObject* context, int64_t ms, const CancelToken& cancel, std::function<void()> done) = 0;

  // CLOCK_MONOTONIC, with precise Qt timers.
  static std::shared_ptr<MountClock> live();
};

}  // namespace pelk::mounting
