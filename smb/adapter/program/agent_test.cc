// pelkos-smb as the login agent (no arguments) over a home it shares with the built daemon, or
// with a scripted daemon that lists no drive until the test opens one.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/files.h"
#include "smb/adapter/program/testing/agent_service.h"
#include "smb/adapter/program/testing/stand_in_daemon.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/loopback_listener.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const std::string kDriveA = "1000000000000000000000000a";

// The share name in a list of one drive.
std::string only_share(const std::string& list, const std::string& drive_id) {
  const std::string head = drive_id + '\0';
  if (!list.starts_with(head) || list.back() != '\0') return "";
  return list.substr(head.size(), list.size() - head.size() - 1);
}

TEST(AgentMode, WaitsForTheDaemonThenServesItsDriveAsTheAppMountsIt) {
  ServedDaemon daemon(PELKOS_DAEMON_PATH);
  AgentService agent(daemon.home());
  RunningService& service = agent.service();
  ASSERT_TRUE(service.await_line("pelkos-smb: nothing to serve yet (")) << service.said();
  ASSERT_TRUE(daemon.start().ok());
  ASSERT_TRUE(service.await_line(agent.ready_prefix())) << service.said();
  EXPECT_EQ(service.count("pelkos-smb: nothing to serve yet ("), 1u) << service.said();
  EXPECT_EQ(service.count("pelkos-smb: the daemon lists again; serving"), 1u) << service.said();

  const std::string share = only_share(agent.share_list(), daemon.drive_id());
  ASSERT_FALSE(share.empty()) << agent.share_list();
  EXPECT_EQ(service.count(agent.ready_line(share)), 1u) << service.said();
  const SmbclientSaid listed = smbclient(agent.port(), share, agent.password(), "ls");
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_NE(listed.out.find(".VolumeIcon.icns"), std::string::npos) << listed.out;

  const platform::Places& places = agent.places();
  EXPECT_EQ(mode_bits(places.support()), 0700);
  EXPECT_EQ(mode_bits(places.group() + "/smb"), 0700);
  EXPECT_EQ(mode_bits(places.support() + "/stage"), 0700);
  EXPECT_EQ(mode_bits(places.support() + "/smb-shares"), 0600);
  EXPECT_EQ(mode_bits(places.adapter_log()), 0600);
}

TEST(AgentMode, AnAdapterLogOthersCouldReadIsNarrowedAndSaysSo) {
  ServedDaemon daemon(PELKOS_DAEMON_PATH);
  ASSERT_TRUE(daemon.start().ok());
  const platform::Places places = platform::Places::for_home(daemon.home());
  ASSERT_TRUE(platform::make_private_folder(places.support()).ok());
  {
    auto log = platform::open_file(places.adapter_log(), O_WRONLY | O_CREAT, 0644);
    ASSERT_TRUE(log.ok());
    ASSERT_TRUE(platform::write_all(log->get(), std::string_view("a line of an earlier run\n"), places.adapter_log()).ok());
  }
  ASSERT_EQ(::chmod(places.adapter_log().c_str(), 0644), 0);
  AgentService agent(daemon.home());
  ASSERT_TRUE(agent.service().await_line(agent.ready_prefix())) << agent.service().said();
  EXPECT_EQ(mode_bits(places.adapter_log()), 0600);
  EXPECT_EQ(agent.service().count("pelkos-smb: " + places.adapter_log() +
                                  " was mode 0644, so every account on this Mac could read the paths it names; "
                                  "narrowed to 0600. Nothing here can un-read what was already read."),
            1u)
      << agent.service().said();
  EXPECT_EQ(agent.service().count("a line of an earlier run"), 1u);
}

// The daemon answers but lists no drive: start-up asks again for 30 s before it serves.
TEST(AgentMode, NoDriveGivesTheDefaultPlaceholderWhichNoDriveTakesOver) {
  pelk::testing::TempDir home("agent-placeholder");
  StandInDaemon daemon(platform::Places::for_home(home.path()));
  AgentService agent(home.path());
  RunningService& service = agent.service();
  ASSERT_TRUE(service.await_line(agent.ready_line("pelkDrive") + "0 items")) << service.said();
  for (int s : {1, 2, 4, 8, 15}) {
    EXPECT_EQ(service.count("pelkos-smb: the daemon listed no drives; asking again in " + std::to_string(s) + " s"), 1u);
  }
  EXPECT_EQ(service.count("pelkos-smb: the daemon still lists no drives;"), 1u);
  EXPECT_EQ(service.count("pelkos-smb: daemon gave no drive list; serving a placeholder share pelkDrive that no drive "
                          "will be mounted under"),
            1u)
      << service.said();
  EXPECT_EQ(service.count("nothing to serve yet"), 0u);
  EXPECT_EQ(agent.share_list(), "");

  daemon.list({{kDriveA, "Work"}});
  ASSERT_TRUE(service.await_line("pelkos-smb: Work: opened after startup; now served, 0 items")) << service.said();
  // The list is published once the tick has served every drive it found, after their lines.
  ASSERT_TRUE(pelk::testing::eventually([&] { return agent.share_list() == kDriveA + "\0Work\0"s; }))
      << agent.share_list();
  EXPECT_EQ(service.count("serves drive"), 0u);
}

TEST(AgentMode, TheFirstDriveToOpenTakesANamedShareOverOnce) {
  pelk::testing::TempDir home("agent-team");
  StandInDaemon daemon(platform::Places::for_home(home.path()));
  AgentService agent(home.path(), {"PELK_SMB_SHARE=Team"});
  RunningService& service = agent.service();
  ASSERT_TRUE(service.await_line(agent.ready_line("Team") + "0 items")) << service.said();
  EXPECT_EQ(service.count("placeholder"), 0u) << service.said();

  daemon.list({{kDriveA, "Work"}});
  ASSERT_TRUE(service.await_line("pelkos-smb: Team serves drive " + kDriveA + "; it takes writes from now on"))
      << service.said();
  ASSERT_TRUE(pelk::testing::eventually([&] { return agent.share_list() == kDriveA + "\0Team\0"s; }))
      << agent.share_list();
  const unsigned long written = inode_of(agent.places().support() + "/smb-shares");
  // Two more ticks: nothing more to take over, add or write.
  ASSERT_TRUE(daemon.await_ticks(2));
  EXPECT_EQ(service.count("serves drive"), 1u);
  EXPECT_EQ(service.count("opened after startup"), 0u) << service.said();
  EXPECT_EQ(inode_of(agent.places().support() + "/smb-shares"), written);
}

// The DISABLED_ case runs only in a child that the case after it starts; the child moves into a
// network namespace of its own, where 14459 is free and nobody else's, and runs the agents there
// as the login agent does, without PELK_SMB_PORT.
const std::string kDriveB = "2000000000000000000000000b";

std::string recorded(const AgentService& agent) {
  auto text = platform::read_file(agent.places().group() + "/smb/port");
  return text.ok() ? *text : "(no smb/port)";
}

TEST(AgentModeInNamespace, DISABLED_TwoHomesServeOnPortsOfTheirOwn) {
  ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << "a network namespace needs CAP_SYS_ADMIN";
  ASSERT_TRUE(pelk::testing::run_command("/usr/sbin/ip link set lo up").ok());
  pelk::testing::TempDir first_home("agent-first"), second_home("agent-second");
  StandInDaemon first_daemon(platform::Places::for_home(first_home.path()));
  StandInDaemon second_daemon(platform::Places::for_home(second_home.path()));
  first_daemon.list({{kDriveA, "Work"}});
  second_daemon.list({{kDriveB, "Design"}});

  auto first = AgentService::choosing_port(first_home.path());
  ASSERT_TRUE(first->service().await_line(first->ready_prefix())) << first->service().said();
  auto second = AgentService::choosing_port(second_home.path());
  ASSERT_TRUE(second->service().await_line(second->ready_prefix())) << second->service().said();

  // The first takes 14459; the second, finding it taken, another port; each records its own, and
  // its ready line and its share are at that port.
  EXPECT_EQ(recorded(*first), "14459");
  const int second_port = second->port();
  EXPECT_GT(second_port, 0) << recorded(*second);
  EXPECT_NE(second_port, 14459);
  EXPECT_EQ(mode_bits(first->places().group() + "/smb/port"), 0600);
  EXPECT_EQ(mode_bits(second->places().group() + "/smb/port"), 0600);
  EXPECT_EQ(first->service().count(first->ready_line("Work")), 1u) << first->service().said();
  EXPECT_EQ(second->service().count(second->ready_line("Design")), 1u) << second->service().said();
  EXPECT_EQ(first->service().count(" instead"), 0u) << first->service().said();
  EXPECT_EQ(second->service().count("pelkos-smb: bind 127.0.0.1:14459: Address already in use; listening on "
                                    "127.0.0.1:" + std::to_string(second_port) + " instead"),
            1u)
      << second->service().said();
  for (AgentService* agent : {first.get(), second.get()}) {
    const std::string share = agent == first.get() ? "Work" : "Design";
    const SmbclientSaid listed = smbclient(agent->port(), share, agent->password(), "ls");
    EXPECT_EQ(listed.status, 0) << share << ": " << listed.out;
  }

  // The second restarts while another program holds the port it recorded: it passes over that
  // port and 14459 (the first's) and records the one it took.
  second.reset();
  // Another program's server: it reuses the address, as a server does, since the port the killed
  // service served a connection on lingers in TIME_WAIT.
  const int holder = pelk::testing::listen_on_loopback_port(second_port);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::unlink(platform::Places::for_home(second_home.path()).adapter_log().c_str()), 0);
  second = AgentService::choosing_port(second_home.path());
  ASSERT_TRUE(second->service().await_line(second->ready_prefix())) << second->service().said();
  const int moved = second->port();
  EXPECT_NE(moved, second_port);
  EXPECT_NE(moved, 14459);
  EXPECT_EQ(recorded(*second), std::to_string(moved));
  EXPECT_EQ(second->service().count("pelkos-smb: bind 127.0.0.1:" + std::to_string(second_port) +
                                    ": Address already in use; bind 127.0.0.1:14459: Address already in use; "
                                    "listening on 127.0.0.1:" + std::to_string(moved) + " instead"),
            1u)
      << second->service().said();
  const SmbclientSaid listed = smbclient(moved, "Design", second->password(), "ls");
  EXPECT_EQ(listed.status, 0) << listed.out;
  ::close(holder);

  // Once its recorded port is free again, a restart keeps it and says nothing of it.
  second.reset();
  ASSERT_EQ(::unlink(platform::Places::for_home(second_home.path()).adapter_log().c_str()), 0);
  second = AgentService::choosing_port(second_home.path());
  ASSERT_TRUE(second->service().await_line(second->ready_line("Design"))) << second->service().said();
  EXPECT_EQ(second->port(), moved);
  EXPECT_EQ(second->service().count(" instead"), 0u) << second->service().said();
}

TEST(AgentMode, TwoHomesServeOnPortsOfTheirOwnAndRecordThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
  if (!pelk::testing::run_command("unshare -n true 2>/dev/null").ok()) GTEST_SKIP() << "network namespaces refused here";
  EXPECT_EQ(pelk::testing::run_disabled_case("AgentModeInNamespace.DISABLED_TwoHomesServeOnPortsOfTheirOwn"), 0);
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
