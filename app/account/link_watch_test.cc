#include "app/account/link_watch.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "app/account/gateway_retry.h"
#include "app/account/testing/scripted_path.h"
#include "platform/desktop/network_path.h"
#include "testing/child_program.h"
#include "testing/temp_dir.h"

namespace pelk::app::account {
namespace {

using testing::ScriptedPath;

TEST(LinkWatch, OnAScriptedPath) {
  struct Row {
    std::string name;
    std::vector<std::pair<double, bool>> changes;
    double seconds;
    bool cancelled;
    LinkWaitEnd end;
    double at;  // the clock when the wait ended
  };
  const std::vector<Row> rows = {
      {"up throughout: the whole time", {{0, true}}, 5, false, LinkWaitEnd::elapsed, 5},
      {"down, then up after 2 s: at the edge", {{0, false}, {2, true}}, 5, false, LinkWaitEnd::linkBack, 2},
      {"down, then up later than the time", {{0, false}, {7, true}}, 5, false, LinkWaitEnd::elapsed, 5},
      {"up, down, then up again", {{0, true}, {1, false}, {3, true}}, 5, false, LinkWaitEnd::linkBack, 3},
      {"down throughout", {{0, false}}, 4, false, LinkWaitEnd::elapsed, 4},
      {"updates that repeat are no edge", {{0, true}, {1, true}, {2, true}}, 5, false, LinkWaitEnd::elapsed, 5},
      {"cancelled", {{0, false}, {2, true}}, 5, true, LinkWaitEnd::cancelled, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    double clock = 0;
    ScriptedPath path(clock, r.changes);
    CancelToken cancel;
    if (r.cancelled) cancel.cancel();
    EXPECT_EQ(watchForLink(path, r.seconds, cancel, [&] { return clock; }), r.end);
    EXPECT_EQ(clock, r.at);
  }
}

TEST(LinkWatch, CancellingEndsALiveWaitAtOnce) {
  CancelToken cancel;
  auto waited = std::async(std::launch::async, [&] { return GatewayRetry::waitForLink(60, cancel); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // lets the wait begin; either way it must end
  cancel.cancel();
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(waited.get());
}

// The DISABLED_ case runs only in a child that a case below starts; the child moves into a network
// namespace of its own, so the machine's links and routes are never touched.
void ip(const std::string& arguments) {
  auto got = pelk::testing::run_command("/usr/sbin/ip " + arguments + " 2>&1");
  ASSERT_TRUE(got.ok()) << "ip " << arguments << ": " << got.out;
}

TEST(LinkWatchInNamespace, DISABLED_SeesADefaultRouteComeAndGo) {
  ASSERT_EQ(::unshare(CLONE_NEWNET), 0);
  ip("link set lo up");
  // A dummy link where the kernel has the driver; a veth pair otherwise.
  if (!pelk::testing::run_command("/usr/sbin/ip link add pw0 type dummy 2>/dev/null").ok()) {
    ip("link add pw0 type veth peer name pw1");
    ip("link set pw1 up");
  }
  ip("addr add 10.78.0.1/24 dev pw0");
  ip("link set pw0 up");
  ASSERT_FALSE(desktop::readPath()->satisfied);

  auto riseWhile = [](const std::string& change) {
    auto updates = rtnetlinkUpdates();  // subscribed before the change
    CancelToken cancel;
    auto end = std::async(std::launch::async, [&] { return watchForLink(*updates, 60, cancel, GatewayRetry::uptime); });
    ip(change);
    return end.get();
  };
  EXPECT_EQ(riseWhile("route add default via 10.78.0.2 dev pw0 onlink"), LinkWaitEnd::linkBack);
  EXPECT_TRUE(desktop::readPath()->satisfied);

  // Up throughout: the wait lasts its time.
  CancelToken cancel;
  EXPECT_EQ(watchForLink(*rtnetlinkUpdates(), 0.3, cancel, GatewayRetry::uptime), LinkWaitEnd::elapsed);

  // The route goes: the path is down, and its return is the edge again.
  ip("route del default");
  EXPECT_FALSE(desktop::readPath()->satisfied);
  EXPECT_EQ(riseWhile("route add default via 10.78.0.2 dev pw0 onlink"), LinkWaitEnd::linkBack);

  // A failure to a host beyond the link while the path is down is "not connected" (-1009).
  ip("route del default");
  auto got = GatewayRetry::liveAttempt({"http://10.99.0.1:9/v1/me", "GET", {}, {}, 5});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(std::get<GatewayRetry::Failed>(got.error()).error.code(), GatewayRetry::kNotConnectedToInternet);
}

// The child's exit status, its standard error going to `errors`.
int runChild(const std::string& name, const std::string& errors) {
  std::string self(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0) return -1;
  self.resize(static_cast<size_t>(n));
  pid_t pid = pelk::testing::spawn_program({self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + name}, {},
                                           "/", errors);
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(LinkWatch, FollowsTheKernelsRoutesInAChildsOwnNamespace) {
  if (::geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
  if (!pelk::testing::run_command("unshare -n true 2>/dev/null").ok()) GTEST_SKIP() << "network namespaces refused here";
  pelk::testing::TempDir dir("link-watch");
  const std::string errors = dir.join("child.err");
  EXPECT_EQ(runChild("LinkWatchInNamespace.DISABLED_SeesADefaultRouteComeAndGo", errors), 0)
      << pelk::testing::run_command("cat " + errors).out;
}

}  // namespace
}  // namespace pelk::app::account
