// The share list the application mounts from, as pelkos-smb writes it in agent mode over a
// scripted daemon: clashing labels, labels and ids the server would refuse, drives that open
// while it runs and a drive whose root does not list yet.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "smb/adapter/program/testing/agent_service.h"
#include "smb/adapter/program/testing/stand_in_daemon.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Ids in byte order A < E < B < C < D; their tails are the last eight characters.
const std::string kA = "1000000000000000000000000a";
const std::string kE = "2000000000000000000000000e";
const std::string kB = "3000000000000000000000000b";
const std::string kC = "4000000000000000000000000c";
const std::string kD = "5000000000000000000000000d";

class ServedShareList : public ::testing::Test {
 protected:
  pelk::testing::TempDir home{"share-list"};
  platform::Places places = platform::Places::for_home(home.path());
  StandInDaemon daemon{places};
  std::string list_path = places.support() + "/smb-shares";
};

TEST_F(ServedShareList, ClashingLabelsAndADriveThatOpensLater) {
  daemon.list({{kB, "docs"}, {kA, "Docs"}});
  AgentService agent(home.path());
  RunningService& service = agent.service();
  ASSERT_TRUE(service.await_line(agent.ready_line("docs-0000000b"))) << service.said();
  EXPECT_EQ(service.count(agent.ready_line("Docs")), 1u);
  EXPECT_EQ(agent.share_list(), kA + "\0Docs\0"s + kB + "\0docs-0000000b\0"s);
  EXPECT_EQ(mode_bits(list_path), 0600);
  EXPECT_EQ(service.count("pelkos-smb: two drives are called docs; the share of drive " + kB + " is docs-0000000b"), 1u)
      << service.said();

  const unsigned long at_start = inode_of(list_path);
  daemon.list({{kB, "docs"}, {kA, "Docs"}, {kC, "Later"}});
  ASSERT_TRUE(service.await_line("pelkos-smb: Later: opened after startup; now served, 0 items")) << service.said();
  ASSERT_TRUE(pelk::testing::eventually([&] { return inode_of(list_path) != at_start; }));
  EXPECT_EQ(agent.share_list(), kA + "\0Docs\0"s + kB + "\0docs-0000000b\0"s + kC + "\0Later\0"s);
  const unsigned long rewritten = inode_of(list_path);
  // Ticks that add nothing write nothing.
  ASSERT_TRUE(daemon.await_ticks(2));
  EXPECT_EQ(inode_of(list_path), rewritten);
  EXPECT_EQ(mode_bits(list_path), 0600);
}

TEST_F(ServedShareList, DrivesTheServerWouldRefuseAreLeftOutAndTheOthersServed) {
  daemon.list({{kA, "Docs"},
               {kB, "docs"},
               // Its id sorts before B's, so it keeps the name B's clash would give B: B's is suffixed
               // again rather than refused as a duplicate.
               {kE, "docs-0000000b"},
               {kC, "IPC$"},
               {kD, "bad\0label"s},
               {"..", "Dots"}});
  AgentService agent(home.path());
  RunningService& service = agent.service();
  ASSERT_TRUE(service.await_line("pelkos-smb: 5 share(s), scratch under ")) << service.said();
  EXPECT_EQ(service.count("pelkos-smb: two drives are called docs; the share of drive " + kB + " is docs-0000000b-2"), 1u)
      << service.said();
  EXPECT_EQ(service.count("pelkos-smb: Dots: the daemon opened it but it is NOT served: its drive id \"..\" is not one "
                          "safe path component; restart the adapter with no share mounted to serve it"),
            1u)
      << service.said();
  EXPECT_EQ(agent.share_list(), kA + "\0Docs\0"s + kE + "\0docs-0000000b\0"s + kB + "\0docs-0000000b-2\0"s + kC + "\0"s +
                                    "0000000c\0"s + kD + "\0"s + "0000000d\0"s);
  // Refused once, never tried again in this run.
  ASSERT_TRUE(daemon.await_ticks(2));
  EXPECT_EQ(service.count("is NOT served"), 1u) << service.said();
  EXPECT_EQ(service.count("opened after startup"), 0u) << service.said();
}

TEST_F(ServedShareList, ADriveWhoseRootDoesNotListIsTriedEveryTickAndSaidOnce) {
  daemon.list({{kA, "Docs"}});
  AgentService agent(home.path());
  RunningService& service = agent.service();
  ASSERT_TRUE(service.await_line(agent.ready_line("Docs"))) << service.said();

  daemon.root_lists(kB, false);
  daemon.list({{kA, "Docs"}, {kB, "Slow"}});
  ASSERT_TRUE(pelk::testing::eventually([&] { return daemon.root_asks(kB) >= 3; })) << service.said();
  EXPECT_EQ(service.count("pelkos-smb: Slow: the daemon opened it but it cannot be served yet: its root did not list ("),
            1u)
      << service.said();
  EXPECT_EQ(agent.share_list(), kA + "\0Docs\0"s);

  daemon.root_lists(kB, true);
  ASSERT_TRUE(service.await_line("pelkos-smb: Slow: opened after startup; now served, 0 items")) << service.said();
  EXPECT_TRUE(pelk::testing::eventually([&] { return agent.share_list() == kA + "\0Docs\0"s + kB + "\0Slow\0"s; }))
      << agent.share_list();
  EXPECT_EQ(service.count("cannot be served yet"), 1u);
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
