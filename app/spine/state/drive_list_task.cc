/*
 * Each step is started by the end of the one before: the hand-down's end brings the first refresh,
 * and each sleep's end the next sleep, until the shared token is cancelled.
 */
#include "app/spine/state/drive_list_task.h"

#include "app/spine/mounting/background.h"

namespace pelk::spine {

DriveListTask::DriveListTask(Steps steps, std::shared_ptr<mounting::MountClock> clock, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), clock_(std::move(clock)) {}

DriveListTask::~DriveListTask() { cancel_->cancel(); }

void DriveListTask::start() {
  if (started_) return;
  started_ = true;
  afterHandDown([this] { firstRefresh(); });
}

void DriveListTask::daemonRestarted() {
  afterHandDown([this] {
    if (!cancel_->cancelled()) steps_.refresh();
  });
}

void DriveListTask::afterHandDown(std::function<void()> then) {
  // A future can't be copied but a std::function must be, hence the shared pointer; with no
  // hand-down step the future is invalid.
  auto finished = std::make_shared<std::future<void>>(steps_.handDown ? steps_.handDown() : std::future<void>());
  mounting::inBackground<bool>(
      this,
      [finished] {
        // wait() doesn't rethrow, so a hand-down that ended in an exception still leads on to
        // `then`.
        if (finished->valid()) finished->wait();
        return true;
      },
      [then = std::move(then)](bool) { then(); });
}

void DriveListTask::cancel() { cancel_->cancel(); }

void DriveListTask::firstRefresh() {
  if (cancel_->cancelled()) return;
  steps_.refresh();
  tick_ = 1;
  next();
}

void DriveListTask::next() {
  // A sleep cut short by the cancel still comes here, and the cancel is seen.
  clock_->sleep(this, 1000, cancel_, [this] {
    if (cancel_->cancelled()) return;
    // tick_ is 1 when the first sleep ends, so a hidden list is refreshed at the fifth.
    if (steps_.shown() || tick_ % 5 == 0) steps_.refresh();
    ++tick_;
    next();
  });
}

}  // namespace pelk::spine
