#include "app/design/testing/manual_animation_driver.h"

#include <QCoreApplication>

namespace pelk::design::testing {

ManualAnimationDriver::ManualAnimationDriver() { install(); }

ManualAnimationDriver::~ManualAnimationDriver() { uninstall(); }

void ManualAnimationDriver::start() {
  startedAt_ = now_;
  QAnimationDriver::start();
}

void ManualAnimationDriver::advanceBy(qint64 ms) {
  // Animations started since the last tick join the timer through posted events.
  QCoreApplication::processEvents();
  now_ += ms;
  advance();
}

}  // namespace pelk::design::testing
