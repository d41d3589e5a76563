// The live mount clock's sleeps: a cancel still ends one early, and one still pending when its
// context and the owner of its token go (the program quitting with a task asleep) keeps neither
// the token nor its `done` alive.
#include "app/spine/mounting/mount_clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <memory>

namespace pelk::mounting {
namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "mounting_clock_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* a = new QCoreApplication(argc, argv);
  return *a;
}

TEST(LiveClock, ACancelEndsAPendingSleepEarly) {
  app();
  QObject context;
  auto token = newCancelToken();
  int woke = 0;
  MountClock::live()->sleep(&context, 600000, token, [&] { ++woke; });
  token->cancel();
  QDeadlineTimer guard(60000);
  while (woke == 0 && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(woke, 1);
}

TEST(LiveClock, ASleepPendingWhenItsContextAndTokenGoKeepsNothingAlive) {
  app();
  auto token = newCancelToken();
  std::weak_ptr<TaskCancel> seen = token;
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> captured = held;
  {
    QObject context;
    MountClock::live()->sleep(&context, 600000, token, [held] { ++*held; });
  }
  held.reset();
  token.reset();
  EXPECT_TRUE(seen.expired()) << "the sleep keeps its token";
  EXPECT_TRUE(captured.expired()) << "the sleep keeps its done";
}

}  // namespace
}  // namespace pelk::mounting
