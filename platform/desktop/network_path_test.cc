#include "platform/desktop/network_path.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cstdlib>

#include "platform/desktop/network_path_watcher.h"
#include "platform/desktop/process_run.h"
#include "testing/child_program.h"

namespace pelk::desktop {
namespace {

// The DISABLED_ case runs only in a child process that a case below starts; it moves itself into a
// network namespace of its own, so the machine's interfaces and routes are never touched.

void ip(const std::string& arguments) {
  ProcessOutcome got = runProcess("/bin/sh", {"-c", "exec /usr/sbin/ip " + arguments});
  ASSERT_EQ(got.status, 0) << "ip " << arguments << ": " << got.text;
}

TEST(NetworkPathInNamespace, DISABLED_Transitions) {
  ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << "a network namespace needs CAP_SYS_ADMIN";
  ip("link set lo up");
  ip("link add pv0 type veth peer name pv1");
  ip("addr add 10.77.0.1/24 dev pv0");
  ip("link set pv1 up");
  ip("link set pv0 up");

  auto none = readPath();
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->satisfied);

  {
    LinkWait edge;  // opened while the path is unsatisfied
    ip("route add default via 10.77.0.2 dev pv0 onlink");
    EXPECT_TRUE(edge.wait(60));
  }
  auto up = readPath();
  ASSERT_TRUE(up);
  EXPECT_EQ(*up, (PathState{true, {"pv0"}}));

  {
    // Already up: nothing changes, so the wait ends at its deadline.
    LinkWait quiet;
    EXPECT_FALSE(quiet.wait(0.2));
  }

  {
    // The kernel drops the default route with the link and sends no route message for it.
    LinkWait watch;
    ip("link set pv0 down");
    auto after = watch.next(60000);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->satisfied);
  }
  EXPECT_FALSE(readPath()->satisfied);

  ip("route add default dev lo");
  auto over_lo = readPath();
  ASSERT_TRUE(over_lo);
  EXPECT_FALSE(over_lo->satisfied);
  EXPECT_TRUE(over_lo->interfaces.empty());

  {
    // Down, then up with its route again: a rising edge.
    LinkWait edge;
    ip("link set pv0 up");
    ip("route add default via 10.77.0.2 dev pv0 onlink metric 5");
    EXPECT_TRUE(edge.wait(60));
  }
  EXPECT_EQ(readPath()->interfaces, std::vector<std::string>{"pv0"});
}

TEST(NetworkPathInNamespace, DISABLED_WatcherOnTheGuiThread) {
  ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << "a network namespace needs CAP_SYS_ADMIN";
  ip("link set lo up");
  ip("link add pv0 type veth peer name pv1");
  ip("addr add 10.77.0.1/24 dev pv0");
  ip("link set pv1 up");
  ip("link set pv0 up");

  int argc = 1;
  char name[] = "network_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  NetworkPathWatcher watcher;
  EXPECT_FALSE(watcher.path().satisfied);
  QList<QPair<bool, QStringList>> seen;
  bool on_gui = true;
  QObject::connect(&watcher, &NetworkPathWatcher::changed, [&](bool satisfied, const QStringList& names) {
    seen << qMakePair(satisfied, names);
    on_gui = on_gui && QThread::currentThread() == app.thread();
  });
  auto until = [&](qsizetype count) {
    QDeadlineTimer guard(60000);  // stops a hang; it times nothing
    while (seen.size() < count && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return seen.size() >= count;
  };

  ip("route add default via 10.77.0.2 dev pv0 onlink");
  ASSERT_TRUE(until(1));
  EXPECT_EQ(seen.last(), qMakePair(true, QStringList{"pv0"}));
  ip("link set pv0 down");
  ASSERT_TRUE(until(2));
  EXPECT_EQ(seen.last(), qMakePair(false, QStringList{}));
  EXPECT_TRUE(on_gui);
}

TEST(NetworkPath, FollowsRoutesAndLinksInAChildsOwnNamespace) {
  if (::geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
  EXPECT_EQ(pelk::testing::run_disabled_case("NetworkPathInNamespace.DISABLED_Transitions"), 0);
  EXPECT_EQ(pelk::testing::run_disabled_case("NetworkPathInNamespace.DISABLED_WatcherOnTheGuiThread"), 0);
}

TEST(NetworkPath, ReadsThisMachinesTables) {
  // Whatever this machine's routes are, the kernel answers and the answer is consistent.
  auto now = readPath();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->satisfied, !now->interfaces.empty());
  for (const auto& name : now->interfaces) EXPECT_NE(name, "lo");
}

}  // namespace
}  // namespace pelk::desktop
