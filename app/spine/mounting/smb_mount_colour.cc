// The colour change of a drive: its chain of tasks and the steps of one change.
#include <QPointer>
#include <QTimer>

#include "app/spine/mounting/background.h"
#include "app/spine/mounting/smb_mount.h"

namespace pelk::mounting {

void SmbMount::startColourChange(const std::string& colour) {
  ++colour_pending_;
  auto task = std::make_shared<ColourTask>();
  task->previous = colour_task_;
  colour_task_ = task;
  QPointer<SmbMount> self(this);
  // A task of its own on this thread: the caller's turn ends first.
  QTimer::singleShot(0, this, [self, task, colour] {
    if (self) self->runColourChange(task, colour);
  });
}

void SmbMount::cancelChain(const std::shared_ptr<ColourTask>& task) {
  for (ColourTask* t = task.get(); t; t = t->previous.get()) t->cancel->cancel();
}

void SmbMount::runColourChange(std::shared_ptr<ColourTask> task, std::string colour) {
  // The change started before this one ends first, so one drive's changes apply in order.
  if (const std::shared_ptr<ColourTask> previous = task->previous; previous && !previous->finished) {
    QPointer<SmbMount> self(this);
    previous->waiters.push_back([self, task, colour] {
      if (self) self->runColourChange(task, colour);
    });
    return;
  }
  task->previous.reset();
  if (task->cancel->cancelled()) return endColourChange(task);
  QPointer<SmbMount> self(this);
  remountForColour(colour, kColourRemountMs, kColourPauseMs, task->cancel, [self, task] {
    if (self) self->endColourChange(task);
  });
}

void SmbMount::endColourChange(const std::shared_ptr<ColourTask>& task) {
  task->finished = true;
  if (--colour_pending_ <= 0) {
    colour_pending_ = 0;
    colour_task_.reset();
  }
  auto waiters = std::move(task->waiters);
  for (auto& waiter : waiters) waiter();
}

void SmbMount::remountForColour(const std::string& colour, int64_t budget_ms, int64_t pause_ms, CancelToken cancel,
                                std::function<void()> done) {
  colour_ends_on_mount_ = false;
  setColourNote("Applying " + colour + "\u2026");
  QPointer<SmbMount> self(this);
  applyColour(colour, [self, colour, budget_ms, pause_ms, cancel, done](std::optional<std::string> failed) {
    if (!self) return;
    if (failed) {
      if (!cancel->cancelled()) self->setColourNote("Could not apply " + colour + ": " + *failed);
      return done();
    }
    if (cancel->cancelled()) return done();
    self->refreshState();
    if (!self->mount_path_) {
      self->setColourNote(colour + " is saved. " + self->share_ + " shows it the next time it mounts.");
      self->colour_ends_on_mount_ = true;
      return done();
    }
    self->setColourNote("Showing " + colour + " on " + self->share_ + "\u2026");
    self->setFailure(self->failure_.cleared());
    // Not the person's Eject: a silent server is not restarted for it, and the drive's own work
    // settles before the share lets go.
    self->eject(false, true, [self, colour, budget_ms, pause_ms, cancel, done](std::optional<std::string> refused) {
      if (!self) return;
      if (refused) {
        self->setStatus(*refused);
        self->setFailure({*refused, true, self->refused_on_silence_});
        if (!cancel->cancelled()) {
          self->setColourNote(colour + " is saved. " + self->share_ + " shows it after it's ejected and mounted again. " +
                              *refused);
          self->colour_ends_on_mount_ = true;
        }
        return done();
      }
      // Cancelled with the share ejected: whoever cancelled mounts it (the mount entry does).
      if (cancel->cancelled()) return done();
      self->mountRetrying(budget_ms, pause_ms, cancel, [self, colour, cancel, done](int32_t code) {
        if (!self) return;
        if (retryable(code)) self->setRemountWhenAdapterReturns(true);
        if (!cancel->cancelled()) {
          if (code == 0) {
            self->setColourNote("");
          } else if (self->remount_when_adapter_returns_) {
            self->setColourNote(colour + " is saved. " + self->share_ + " mounts again on its own as soon as it's ready.");
            self->colour_ends_on_mount_ = true;
          } else {
            self->setColourNote(colour + " is saved, but " + self->share_ + " did not mount again. Press Mount to try again.");
            self->colour_ends_on_mount_ = true;
          }
        }
        done();
      });
    });
  });
}

}  // namespace pelk::mounting
