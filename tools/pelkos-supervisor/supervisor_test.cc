/*
 * Drives the Supervisor through the same text commands a client sends, with no real process and no
 * real waiting. The fixture writes a unit file, enables it, reports ends through childExited,
 * moves the clock by hand and calls tick, which is where due restarts happen. Results are read
 * from the show command's text and from the number of starts that FakeChildren counted. One case
 * needs none of this and checks parseUnitFile alone.
 */
#include "tools/pelkos-supervisor/supervisor.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>

#include "testing/temp_dir.h"
#include "tools/pelkos-supervisor/unit_file.h"

namespace pelk::supervisor {
namespace {

// Children that start on demand (or fail to, for a missing program) and a clock the test moves.
struct FakeChildren : Children {
  // Every start gets a new number, so a test can tell a restarted child from the one before it by
  // comparing pids.
  pid_t next = 100;
  int starts = 0;
  bool missing = false;
  std::optional<pid_t> start(const UnitSpec&, std::string& failure) override {
    // Counted before the failure check, so starts holds attempts, not successes; the
    // missing-program case depends on this.
    ++starts;
    if (missing) {
      failure = "No such file or directory";
      return std::nullopt;
    }
    return next++;
  }
  int stop(pid_t) override { return SIGTERM; }  // a wait status: ended by SIGTERM
};

// Builds the raw wait status of a normal exit, with the code in the second byte: exitStatus(78) is
// 19968. A bare signal number such as SIGKILL is already the status of a child killed by that
// signal.
int exitStatus(int code) { return code << 8; }

struct SupervisedUnit : ::testing::Test {
  int64_t now = 1'000'000'000;
  FakeChildren children;
  // The clock reads now through the fixture, so moving now takes effect at the supervisor's next
  // look. children and now are declared first because they must exist before sv and outlast it.
  Supervisor sv{children, [this] { return now; }};
  // A folder of the test's own: ctest runs the cases side by side, and one shared unit file
  // would be rewritten under a case while it reads it.
  pelk::testing::TempDir dir{"supervisor-unit"};

  // The given lines land at the end of [Service], after a fixed limit of five starts in ten
  // seconds that the counts in the tests rely on. Each call overwrites the same file, so a test
  // has one unit at a time.
  std::string unit(const std::string& service_lines) {
    std::string path = dir.join("agent.service");
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "[Unit]\nStartLimitIntervalSec=10\nStartLimitBurst=5\n[Service]\nExecStart=/bin/true\n%s",
                 service_lines.c_str());
    std::fclose(f);
    return path;
  }
  // Splits each line at its first equals sign, so a value may hold further ones. A property
  // missing from the reply reads as an empty string through operator[].
  std::map<std::string, std::string> show() {
    Reply r = sv.command({"show", "-p", "LoadState,ActiveState,SubState,Result,ExecMainStatus,MainPID", "agent.service"});
    std::map<std::string, std::string> out;
    size_t i = 0;
    while (i < r.out.size()) {
      size_t j = r.out.find('\n', i);
      std::string line = r.out.substr(i, j - i);
      out[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
      i = j + 1;
    }
    return out;
  }
  // Gives 0 when no child runs, which the start-limit test uses as its check.
  pid_t pid() { return std::stoi(show()["MainPID"]); }
};

TEST(UnitFile, ReadsTheKeysTheSupervisorRuns) {
  // The quoted parts show that words inside quotes stay one argument or one entry, and 250ms must
  // come out as 250,000,000 ns.
  auto spec = parseUnitFile(
      "# c\n[Unit]\nStartLimitIntervalSec=3\nStartLimitBurst=2\n[Service]\nExecStart=/bin/sh -c \"exit 7\"\n"
      "Environment=A=1 \"B=two words\"\nRestart=on-failure\nRestartPreventExitStatus=0 78\nRestartSec=250ms\n"
      "[Install]\nWantedBy=default.target\n",
      "x.service");
  ASSERT_TRUE(spec) << spec.error();
  EXPECT_EQ(spec->exec, (std::vector<std::string>{"/bin/sh", "-c", "exit 7"}));
  EXPECT_EQ(spec->environment, (std::vector<std::string>{"A=1", "B=two words"}));
  EXPECT_EQ(spec->restart, RestartRule::onFailure);
  EXPECT_EQ(spec->prevent_restart, (std::set<int>{0, 78}));
  EXPECT_EQ(spec->restart_nanos, 250'000'000);
  EXPECT_EQ(spec->start_limit_interval_nanos, 3'000'000'000);
  EXPECT_EQ(spec->start_limit_burst, 2);
  // Three refusals: an unknown Restart value, a unit without ExecStart, and an exit status above
  // 255, which no process can return.
  EXPECT_FALSE(parseUnitFile("[Service]\nRestart=sometimes\nExecStart=/bin/true\n", "y.service"));
  EXPECT_FALSE(parseUnitFile("[Service]\nRestart=always\n", "z.service"));
  EXPECT_FALSE(parseUnitFile("[Service]\nExecStart=/bin/true\nRestartPreventExitStatus=300\n", "w.service"));
}

// A program enabling its own login unit is already running: without --now nothing starts or stops.
TEST_F(SupervisedUnit, WithoutNowAUnitIsOnlyEnabledOrDisabled) {
  const std::string file = unit("Restart=always\n");
  ASSERT_EQ(sv.command({"enable", file}).status, 0);
  EXPECT_EQ(children.starts, 0);
  auto fileState = [&] { return sv.command({"show", "-p", "UnitFileState", "--value", "agent.service"}).out; };
  EXPECT_EQ(fileState(), "enabled\n");
  EXPECT_NE(show()["SubState"], "running");
  ASSERT_EQ(sv.command({"enable", "--now", file}).status, 0);
  EXPECT_EQ(children.starts, 1);
  // Disabling without --now changes only the unit file's state; the child started above keeps
  // running.
  ASSERT_EQ(sv.command({"disable", "agent.service"}).status, 0);
  EXPECT_EQ(fileState(), "disabled\n");
  EXPECT_EQ(show()["SubState"], "running");
  EXPECT_EQ(sv.command({"enable"}).status, 1);
  EXPECT_EQ(sv.command({"disable", "--later", "agent.service"}).status, 1);
}

TEST_F(SupervisedUnit, AnEndedAgentStartsAgainAfterRestartSec) {
  ASSERT_EQ(sv.command({"enable", "--now", unit("Restart=always\nRestartPreventExitStatus=0\nRestartSec=1\n")}).status, 0);
  pid_t first = pid();
  EXPECT_EQ(show()["SubState"], "running");
  sv.childExited(first, SIGKILL);  // killed
  EXPECT_EQ(show()["SubState"], "auto-restart");
  // One nanosecond short of RestartSec nothing may start; the step of 1 ns below reaches the due
  // time exactly, and that is enough.
  now += 999'999'999;
  sv.tick();
  EXPECT_EQ(children.starts, 1);
  now += 1;
  sv.tick();
  EXPECT_EQ(children.starts, 2);
  EXPECT_NE(pid(), first);
  EXPECT_EQ(show()["SubState"], "running");
}

// The listed status 0 outweighs Restart=always. Even with RestartSec=0 and a minute gone by, the
// unit stays down.
TEST_F(SupervisedUnit, ExitZeroIsNotRestarted) {
  sv.command({"enable", "--now", unit("Restart=always\nRestartPreventExitStatus=0\nRestartSec=0\n")});
  sv.childExited(pid(), exitStatus(0));
  now += 60'000'000'000;
  sv.tick();
  EXPECT_EQ(children.starts, 1);
  auto s = show();
  EXPECT_EQ(s["SubState"], "dead");
  EXPECT_EQ(s["Result"], "success");
  // With nothing scheduled there is no due time, so the server's loop is not woken for this unit.
  EXPECT_EQ(sv.nextDue(), std::nullopt);
}

// An end by SIGTERM, SIGINT, SIGHUP or SIGPIPE counts as clean, just like exit code 0. Other codes
// and the other signals tried here are failures and bring the unit back.
TEST_F(SupervisedUnit, OnFailureLeavesACleanEndDownAndRestartsAFailure) {
  struct Case {
    int wait_status;
    bool restarted;
  };
  const Case cases[] = {
      {exitStatus(0), false}, {SIGTERM, false}, {SIGINT, false},        {SIGHUP, false},
      {SIGPIPE, false},       {exitStatus(1), true}, {exitStatus(78), true}, {SIGKILL, true},
      {SIGSEGV, true},        {SIGABRT, true},
  };
  const std::string file = unit("Restart=on-failure\nRestartSec=1\n");
  for (const auto& c : cases) {
    ASSERT_EQ(sv.command({"enable", "--now", file}).status, 0);
    // The count runs on across the cases, so each case compares only its own difference.
    const int before = children.starts;
    sv.childExited(pid(), c.wait_status);
    now += 60'000'000'000;  // far past RestartSec and the start limit's interval
    sv.tick();
    EXPECT_EQ(children.starts - before, c.restarted ? 1 : 0) << "wait status " << c.wait_status;
    EXPECT_EQ(show()["SubState"], c.restarted ? "running" : "dead") << "wait status " << c.wait_status;
    // Takes down the child that a restart left running, so that the next enable starts a fresh
    // one.
    sv.command({"disable", "--now", "agent.service"});
  }
}

TEST_F(SupervisedUnit, AUnitWhoseFileWentStaysEnabledButNoLongerLoads) {
  const std::string file = unit("Restart=on-failure\n");
  sv.command({"enable", "--now", file});
  EXPECT_EQ(show()["LoadState"], "loaded");
  // The unit is loaded and running by now, yet the next show must notice the missing file:
  // LoadState follows the file, while the enabled state does not.
  std::remove(file.c_str());
  EXPECT_EQ(show()["LoadState"], "not-found");
  EXPECT_EQ(sv.command({"show", "-p", "UnitFileState", "--value", "agent.service"}).out, "enabled\n");
}

TEST_F(SupervisedUnit, QuickFailuresReachTheStartLimitUntilResetFailed) {
  const std::string file = unit("Restart=always\nRestartPreventExitStatus=0\nRestartSec=0\n");
  sv.command({"enable", "--now", file});
  // Enabling makes the first start and the rounds i = 0 to 3 make four more, all within 0.4 s. The
  // round i = 4 ends the fifth child, and its restart is refused.
  for (int i = 0; i < 10; ++i) {
    // From the sixth round on no child runs and the pid is 0, so there is no end to report.
    if (pid()) sv.childExited(pid(), exitStatus(78));
    now += 100'000'000;
    sv.tick();
  }
  EXPECT_EQ(children.starts, 5);  // five starts in ten seconds, then no more
  auto s = show();
  EXPECT_EQ(s["Result"], "start-limit-hit");
  EXPECT_EQ(s["SubState"], "failed");
  EXPECT_EQ(s["ExecMainStatus"], "78");
  // Asking by hand does not get round the limit: restart fails too and attempts no start.
  EXPECT_NE(sv.command({"restart", "agent.service"}).status, 0);
  EXPECT_EQ(children.starts, 5);
  // Only reset-failed clears the limit; register then starts it again.
  EXPECT_EQ(sv.command({"reset-failed", "agent.service"}).status, 0);
  EXPECT_EQ(sv.command({"enable", "--now", file}).status, 0);
  EXPECT_EQ(children.starts, 6);
  EXPECT_EQ(show()["SubState"], "running");
}

TEST_F(SupervisedUnit, StartsOutsideTheIntervalDoNotCount) {
  sv.command({"enable", "--now", unit("Restart=on-failure\nRestartSec=3\n")});
  // The starts fall at 0, 3, 6, 9, 12 s and so on, so ten seconds hold at most four. The first
  // start and eight restarts make nine.
  for (int i = 0; i < 8; ++i) {
    sv.childExited(pid(), exitStatus(1));
    now += 3'000'000'000;  // one start every 3 s: never five within 10 s
    sv.tick();
  }
  EXPECT_EQ(children.starts, 9);
  EXPECT_EQ(show()["SubState"], "running");
}

TEST_F(SupervisedUnit, AMissingProgramReadsSpawnFailed) {
  // Each failed attempt counts towards the limit like a real start: one from enable and four from
  // the ticks, after which the remaining ticks try nothing. 203 is the status systemd gives when
  // it cannot execute a program.
  children.missing = true;
  sv.command({"enable", "--now", unit("Restart=always\nRestartSec=0\n")});
  for (int i = 0; i < 10; ++i) {
    now += 1'000'000;
    sv.tick();
  }
  auto s = show();
  EXPECT_EQ(children.starts, 5);
  EXPECT_EQ(s["ExecMainStatus"], "203");
  EXPECT_EQ(s["Result"], "start-limit-hit");
}

TEST_F(SupervisedUnit, RestartStopsAndStartsAtOnceAndDisableStopsForGood) {
  sv.command({"enable", "--now", unit("Restart=always\nRestartSec=5\n")});
  pid_t first = pid();
  // The clock does not move here, so the second start shows that restart does not wait for the
  // five seconds of RestartSec.
  EXPECT_EQ(sv.command({"restart", "agent.service"}).status, 0);
  EXPECT_NE(pid(), first);
  EXPECT_EQ(children.starts, 2);
  EXPECT_EQ(sv.command({"disable", "--now", "agent.service"}).status, 0);
  // Long past RestartSec, a restart still pending from the stopped child would show up in the
  // count.
  now += 60'000'000'000;
  sv.tick();
  EXPECT_EQ(children.starts, 2);
  EXPECT_EQ(show()["SubState"], "dead");
  // An unknown unit makes restart fail, while show still answers and says that the unit is not
  // found.
  EXPECT_EQ(sv.command({"restart", "other.service"}).status, 5);
  Reply unknown = sv.command({"show", "-p", "LoadState", "other.service"});
  EXPECT_EQ(unknown.out, "LoadState=not-found\n");
  EXPECT_EQ(sv.command({"show", "-p", "UnitFileState", "--value", "agent.service"}).out, "disabled\n");
}

}  // namespace
}  // namespace pelk::supervisor
