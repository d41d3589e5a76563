// The drive list's task of the launch: this device's drive keys are handed down to the daemon
// first (the launch gives that 60 seconds, since the daemon may still be starting), and only once
// that has ended is the list refreshed; from then on a tick comes every second, and each tick
// refreshes the list while the drives are on screen, or when it is a fifth tick. So a hidden list
// is refreshed 5, 10, 15… seconds after the first refresh, a shown one every second. After the
// program restarted the daemon, `daemonRestarted` hands the keys down again (the new process holds
// none until then) and refreshes the list once that has ended. The task runs until the process
// ends; `cancel` ends it (tests).
//
// Ownership and threads: AppState owns the one task. Everything runs on the GUI thread; the wait
// for the hand-down runs on the mounting pool and only its end comes back. Time comes from the
// given MountClock, so tests move it themselves.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>

#include "app/spine/mounting/mount_clock.h"

namespace pelk::spine {

class DriveListTask : public QObject {
  Q_OBJECT
 public:
  struct Steps {
    // Starts the hand-down of this device's drive keys; the future is ready when it has ended.
    std::function<std::future<void>()> handDown;
    // Whether the drives are on screen.
    std::function<bool()> shown;
    std::function<void()> refresh;
  };

  DriveListTask(Steps steps, std::shared_ptr<mounting::MountClock> clock, QObject* parent = nullptr);
  // Cancels the task, so that no sleep of its outlives it.
  ~DriveListTask() override;

  // The keys handed down to a daemon started again, then the list refreshed; the ticks go on.
  void daemonRestarted();
  // Starts the task once; a second call does nothing.
  void start();
  void cancel();
  // The ticks counted so far: 1 after the first refresh.
  int64_t ticks() const { return tick_; }

 private:
  // Starts the hand-down and runs `then` on the GUI thread once it has ended.
  void afterHandDown(std::function<void()> then);
  void firstRefresh();
  void next();

  Steps steps_;
  std::shared_ptr<mounting::MountClock> clock_;
  mounting::CancelToken cancel_ = mounting::newCancelToken();
  bool started_ = false;
  int64_t tick_ = 0;
};

}  // namespace pelk::spine
