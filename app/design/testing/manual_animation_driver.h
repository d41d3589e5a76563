#pragma once
// An animation driver whose clock moves only when a test moves it, so Qt's animations (and every
// easing of the motion helper) are checked at exact moments whatever the machine's speed.
//
// Thread-safety: GUI thread only; install it before starting the animations it drives.

#include <QAnimationDriver>

namespace pelk::design::testing {

class ManualAnimationDriver : public QAnimationDriver {
 public:
  ManualAnimationDriver();
  ~ManualAnimationDriver() override;

  // Moves the clock forward by `ms` and runs one animation tick.
  void advanceBy(qint64 ms);
  // Since the driver last started: Qt's timer stops the driver when no animation runs and counts
  // from 0 again when one starts.
  qint64 elapsed() const override { return now_ - startedAt_; }

 protected:
  void start() override;

 private:
  qint64 now_ = 0;
  qint64 startedAt_ = 0;
};

}  // namespace pelk::design::testing
