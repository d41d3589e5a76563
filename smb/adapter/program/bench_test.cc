// pelkos-smb in bench mode (`pelkos-smb SOCKET [PORT]`): the built program over the built daemon's
// one socket, or a scripted daemon that lists no drive, with smbclient as the client.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "smb/adapter/program/testing/running_service.h"
#include "smb/adapter/program/testing/stand_in_daemon.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/loopback_port.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter::testing {
namespace {

namespace fs = std::filesystem;

// 26 bytes, so it clears the 16 that start-up demands of a password.
const std::string kPassword = "bench-password-of-the-test";

// Ends at the comma, before the item count, so it matches whatever the share holds: port 14445 and
// share pelkbench give "pelkDrive share: localhost:14445/pelkbench, ". A caller that knows the
// count appends it, as in "0 items".
std::string ready_line(int port, const std::string& share) {
  return "pelkDrive share: localhost:" + std::to_string(port) + "/" + share + ", ";
}

// A process id no process has now: a child's, once it has been reaped.
pid_t ended_pid() {
  const pid_t child = ::fork();
  // _exit, not exit: the child is a copy of the test program and must not run its exit handlers or
  // flush its buffered output a second time.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(BenchMode, ServesTheDriveToItsPasswordOnly) {
  ServedDaemon daemon(PELKOS_DAEMON_PATH, ServedDaemon::Options{true});
  ASSERT_TRUE(daemon.start().ok());
  pelk::testing::TempDir tmp("bench-serve");
  const int port = pelk::testing::free_loopback_port();
  RunningService service({daemon.fleet_socket(), std::to_string(port)},
                         {"PATH=/usr/bin:/bin", "HOME=" + tmp.path(), "TMPDIR=" + tmp.path(),
                          "PELK_BENCH_SMB_PASSWORD=" + kPassword, "PELK_SMB_SCRATCH=" + daemon.stage_dir() + "/smb"},
                         tmp.path(), tmp.join("err"), tmp.join("err"));
  ASSERT_TRUE(service.await_line(ready_line(port, "pelkbench"))) << service.said();
  // The count of shares is said just after the share's line: waited for, or a busy machine reads
  // the output between the two.
  const std::string counted =
      "pelkos-smb: 1 share(s), scratch under " + fs::canonical(daemon.stage_dir() + "/smb").string();
  // fs::canonical resolves symbolic links and throws when the path does not exist, so the expected
  // text is built only after the ready line has been seen.
  ASSERT_TRUE(service.await_line(counted)) << service.said();
  EXPECT_EQ(service.count("takes NO write"), 0u) << "the daemon names its drive";
  EXPECT_EQ(service.count(counted), 1u) << service.said();

  const SmbclientSaid listed = smbclient(port, "pelkbench", kPassword, "ls");
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_NE(listed.out.find(".VolumeIcon.icns"), std::string::npos) << listed.out;
  // One character more than the right password. A non-zero status alone could come from any
  // failure, so the logon error is looked for as well.
  const SmbclientSaid refused = smbclient(port, "pelkbench", kPassword + "x", "ls");
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.out.find("NT_STATUS_LOGON_FAILURE"), std::string::npos) << refused.out;
  // Bench mode writes nothing to the support folder.
  EXPECT_FALSE(fs::exists(platform::Places::for_home(tmp.path()).support()));
}

// Every case ends with exit status 1. Those whose settings are refused say so, and those whose
// settings pass go on to fail at the root listing, which shows that the setting itself was
// accepted.
TEST(BenchMode, SettingsThatCannotServeStopStartUp) {
  // No daemon listens: start-up that gets past its settings stops at the share's first listing.
  const std::string kNoRoot = "Error: \"its root did not list (";
  // In each case `said` must appear exactly once. A password of nullopt leaves the variable out of
  // the environment altogether. The password limit counts bytes: 14 letters plus one two-byte
  // character make 16 and get as far as the root listing, while 15 plain letters are refused.
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after the socket
    std::optional<std::string> password;
    std::vector<std::string> env;
    std::string said;
  } cases[] = {
      {"a privileged port", {"1023"}, kPassword, {}, "Error: \"use one unprivileged loopback port\""},
      {"an argument after the port", {"14445", "more"}, kPassword, {}, "Error: \"use one unprivileged loopback port\""},
      {"a 15-byte password", {}, std::string(15, 'p'), {}, "Error: \"benchmark password must have at least 16 characters\""},
      {"15 characters in 16 bytes", {}, std::string(14, 'p') + "\xC3\xA9", {}, kNoRoot},
      {"no password", {}, std::nullopt, {}, "Error: \"PELK_BENCH_SMB_PASSWORD is not set\""},
      {"a commit delay", {}, kPassword, {"PELK_SMB_BENCH_COMMIT_DELAY_MS=250"},
       "pelkos-smb: BENCH: every commit waits 250ms before it reaches the daemon"},
      {"a commit delay that is no number", {}, kPassword, {"PELK_SMB_BENCH_COMMIT_DELAY_MS=soon"},
       "Error: \"invalid PELK_SMB_BENCH_COMMIT_DELAY_MS \\\"soon\\\": not a count of milliseconds\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no output file or socket path is shared between cases.
    pelk::testing::TempDir tmp("bench-refused");
    std::vector<std::string> args = {tmp.join("none.sock")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + tmp.path(), "TMPDIR=" + tmp.path()};
    env.insert(env.end(), c.env.begin(), c.env.end());
    if (c.password) env.push_back("PELK_BENCH_SMB_PASSWORD=" + *c.password);
    RunningService service(args, env, tmp.path(), tmp.join("err"), tmp.join("err"));
    // The exit is waited for before anything is counted, since an ended process adds no more
    // output.
    EXPECT_EQ(service.await_exit(), 1) << service.said();
    EXPECT_EQ(service.count(c.said), 1u) << service.said();
    // Only the accepted commit delay expects a line with this prefix. It is a notice and not the
    // reason for stopping, so the root listing must have failed as well.
    if (c.said.starts_with("pelkos-smb:")) {
      EXPECT_EQ(service.count(kNoRoot), 1u) << service.said();
    }
  }
}

// Three leftover folders meet one start-up: an ended run's empty folder goes, an ended run's
// folder with a parked save stays and is reported, and a live process's folder stays even though
// it is empty.
TEST(BenchMode, ADaemonNamingNoDriveGivesAShareThatTakesNoWriteAndEndedRunsAreTidied) {
  pelk::testing::TempDir tmp("bench-no-drive");
  const platform::Places places = platform::Places::for_home(tmp.join("daemon"));
  StandInDaemon daemon(places);
  // What earlier runs left in the temporary folder.
  const std::string temp = tmp.join("tmp");
  ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
  // Names a folder by its owner's process id, so 4321 gives "pelkos-smb-4321" under the temporary
  // folder. The folders differ only in that id and in what they hold.
  auto folder = [&](pid_t pid) {
    const std::string path = temp + "/pelkos-smb-" + std::to_string(pid);
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
    return path;
  };
  const std::string ended_empty = folder(ended_pid());
  const std::string ended_parked = folder(ended_pid());
  // The .part file and the .txt of the same stem are one save, so the service must report 1 and
  // not 2.
  tmp.write("tmp/" + fs::path(ended_parked).filename().string() + "/recovery/a.part", "saved bytes");
  tmp.write("tmp/" + fs::path(ended_parked).filename().string() + "/recovery/a.txt", "where they belong");
  // The test's own process id, which stays alive throughout, stands for another run still in
  // progress.
  const std::string running = folder(::getpid());

  const int port = pelk::testing::free_loopback_port();
  // TMPDIR points at the folder prepared above and PELK_SMB_SCRATCH is not set, so the service
  // makes its own folder beside the leftovers, as the last check confirms.
  RunningService service({places.daemon_socket(), std::to_string(port)},
                         {"PATH=/usr/bin:/bin", "HOME=" + tmp.path(), "TMPDIR=" + temp,
                          "PELK_BENCH_SMB_PASSWORD=" + kPassword},
                         tmp.path(), tmp.join("err"), tmp.join("err"));
  // The checks below do not wait, so the tidying and its lines must be finished by the time this
  // line appears.
  ASSERT_TRUE(service.await_line(ready_line(port, "pelkbench") + "0 items")) << service.said();
  EXPECT_EQ(service.count("pelkos-smb: pelkbench: the daemon names no drive behind " + places.daemon_socket() +
                          ", so this share takes NO write"),
            1u)
      << service.said();
  EXPECT_FALSE(fs::exists(ended_empty));
  EXPECT_TRUE(fs::exists(ended_parked + "/recovery/a.part"));
  EXPECT_EQ(service.count("pelkos-smb: 1 uncommitted save(s) parked in " + ended_parked + "/recovery"), 1u);
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(temp + "/pelkos-smb-" + std::to_string(service.pid())));
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
