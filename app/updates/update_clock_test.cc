#include "app/updates/update_clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <memory>

#include "app/account/testing/qt_loop.h"

namespace pelk::app::updates {
namespace {

// Runs the event loop until `done` holds (a minute's guard stops a hang; it times nothing).
template <typename Condition>
bool spinUntil(Condition done) {
  QDeadlineTimer guard(60000);
  while (!done() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  QCoreApplication::processEvents();  // what was ready in the same turn is delivered too
  return done();
}

// The live wake-up on the system's wall clock: it comes at its moment and not before, at once for
// a moment gone by, and never once cancelled or once its context has gone.
TEST(LiveUpdateClockTest, AWakeUpComesAtItsWallClockMomentOnly) {
  account::testing::guiApp();
  auto clock = UpdateClock::live();
  QObject context;
  const int64_t at = clock->nowMs() + 150;
  std::optional<int64_t> came;
  clock->wakeAt(&context, at, newWaitToken(), [&] { came = clock->nowMs(); });

  bool cancelledCame = false;
  auto cancelled = newWaitToken();
  clock->wakeAt(&context, clock->nowMs() + 20, cancelled, [&] { cancelledCame = true; });
  cancelled->cancel();

  bool orphanCame = false;
  {
    QObject gone;
    clock->wakeAt(&gone, clock->nowMs() + 20, newWaitToken(), [&] { orphanCame = true; });
  }

  bool pastCame = false;
  clock->wakeAt(&context, clock->nowMs() - 60'000, newWaitToken(), [&] { pastCame = true; });
  ASSERT_TRUE(spinUntil([&] { return pastCame; }));

  ASSERT_TRUE(spinUntil([&] { return came.has_value(); }));
  EXPECT_GE(*came, at);
  EXPECT_FALSE(cancelledCame);
  EXPECT_FALSE(orphanCame);
}

}  // namespace
}  // namespace pelk::app::updates
