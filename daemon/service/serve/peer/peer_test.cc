/*
 * Exercises the peer check from its parts up to a whole admission: the tally's timing, the log
 * lines, the trust file's ownership rules, kept verdicts, enforcement, and observation with
 * descriptors used up. Under the fixture's made-up /proc, both ends of a socket pair belong to the
 * test process, so the kernel reports its own pid and the fixture decides which program that pid
 * appears to run. Tests that write trust files need root and are skipped without it.
 */
#include "daemon/service/serve/peer/peer_check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "daemon/service/serve/peer/process_identity.h"
#include "platform/crypto.h"
#include "platform/spare_descriptor.h"
#include "testing/descriptors_used_up.h"
#include "testing/shed_race.h"
#include "testing/temp_dir.h"

namespace pelk::peer {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

// The steps share one tally and run in order, each measured from the last time its key was due.
// For a, seconds 1 and 299 are held back and 300 reports those 2; 301 is held back and 700 reports
// that 1; 1000 is exactly 300 after 700, so it is due with 0. The b at 299 is due because keys are
// timed apart.
TEST(TallyTest, ALineIsDueOncePer300SecondsWithTheCountSuppressedSince) {
  Tally tally;
  struct Step {
    std::string key;
    int64_t at_seconds;
    bool due;
    uint64_t suppressed;
  } steps[] = {
      {"a", 0, true, 0},   {"a", 1, false, 0},  {"a", 299, false, 0}, {"b", 299, true, 0},
      {"a", 300, true, 2}, {"a", 301, false, 0}, {"a", 700, true, 1}, {"a", 1000, true, 0},
  };
  for (const auto& s : steps) {
    auto due = tally.due(s.key, s.at_seconds * kSecond);
    EXPECT_EQ(due.due, s.due) << s.key << " at " << s.at_seconds;
    EXPECT_EQ(due.suppressed, s.suppressed) << s.key << " at " << s.at_seconds;
  }
}

TEST(TallyTest, TheKeyAfterTheCapEmptiesTheTally) {
  Tally tally;
  // Keys 0 to 256 make 257 entries, all first sightings. The next key empties the tally and is
  // then its sole entry.
  for (int i = 0; i <= 256; ++i) ASSERT_TRUE(tally.due("key " + std::to_string(i), 0).due);
  EXPECT_EQ(tally.size(), 257u);
  EXPECT_TRUE(tally.due("one more", 0).due);
  EXPECT_EQ(tally.size(), 1u);
  EXPECT_TRUE(tally.due("key 0", 1).due);  // forgotten, so said again
}

// The kept negative verdict and the refused case both have fresh false and outcome 0; the refusal
// alone makes the second one speak. A failed check speaks too, even though it is admitted.
TEST(AdmissionLineTest, OnlyWhatIsNewsIsSaid) {
  struct Case {
    std::string name;
    Peer peer;
    bool refused;
    std::optional<std::string> line;
  } cases[] = {
      {"satisfied", {"signed by the PELK team", 5, true, 1}, false, std::nullopt},
      {"kept negative verdict", {"does not satisfy: x", 5, false, 0}, false, std::nullopt},
      {"fresh negative verdict", {"does not satisfy: x", 5, true, 0}, false,
       "pelkos-daemon: serving pid 5 UNVERIFIED: does not satisfy: x. Enforcement is off, so this is admitted; a "
       "signed daemon would refuse it"},
      {"failed check", {"no credentials", 6, true, 2}, false,
       "pelkos-daemon: serving pid 6 UNVERIFIED: no credentials. Enforcement is off, so this is admitted; a signed "
       "daemon would refuse it"},
      {"refused", {"does not satisfy: x", 7, false, 0}, true,
       "pelkos-daemon: REFUSED a connection from pid 7: does not satisfy: x"},
  };
  for (const auto& c : cases) {
    Tally tally;
    EXPECT_EQ(admission_line(tally, c.peer, c.refused, 0), c.line) << c.name;
  }
  Tally tally;
  const Peer stranger{"does not satisfy: x", 7, true, 0};
  ASSERT_TRUE(admission_line(tally, stranger, true, 0));
  EXPECT_FALSE(admission_line(tally, stranger, true, 10 * kSecond));
  EXPECT_FALSE(admission_line(tally, stranger, true, 20 * kSecond));
  EXPECT_EQ(admission_line(tally, stranger, true, 301 * kSecond),
            "pelkos-daemon: REFUSED a connection from pid 7: does not satisfy: x (2 more like it since this was last "
            "said)");
}

std::string digest_hex(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return platform::to_hex(platform::sha256(platform::as_bytes(bytes)));
}

TEST(TrustFileTest, CountsOnlyWhenRootOwnedAndWritableByNoOneElse) {
  // Root is needed to give one file to uid 65534 and to have the others owned by uid 0.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own the trust file";
  testing::TempDir dir("trust");
  const std::string program = dir.write("app", "the application");
  const std::string good = "# the suite\ncom.omberlux.pelkos " + digest_hex(program) + " " + program + "\n";
  struct Case {
    std::string name;
    std::string text;
    mode_t mode;
    uid_t owner;
    std::string error;  // empty: reads
  } cases[] = {
      {"root-owned 0644", good, 0644, 0, ""},
      {"owned by another user", good, 0644, 65534, "is not owned by root or may be written by others"},
      {"group-writable", good, 0664, 0, "is not owned by root or may be written by others"},
      {"malformed", "com.omberlux.pelkos nothex " + program + "\n", 0644, 0, "has a malformed line 1"},
      {"outside the suite", "other.program " + digest_hex(program) + " " + program + "\n", 0644, 0,
       "names an identifier outside the suite on line 1"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.write("trust-" + std::to_string(&c - cases), c.text);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    ASSERT_EQ(::chown(path.c_str(), c.owner, 0), 0);
    auto list = read_trust_file(path);
    if (c.error.empty()) {
      ASSERT_TRUE(list.ok()) << c.name << ": " << list.error();
      ASSERT_EQ(list->size(), 1u);
      EXPECT_EQ((*list)[0].identifier, "com.omberlux.pelkos");
      EXPECT_EQ((*list)[0].path, program);
    } else {
      ASSERT_FALSE(list.ok()) << c.name;
      EXPECT_NE(list.error().find(c.error), std::string::npos) << c.name << ": " << list.error();
    }
  }
}

// The process behind a socket is looked up in a /proc of the test's making, so a process id can
// be given a new start time and another executable, as when the id is taken by a new process.
class FakeProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own the trust file";
    std::filesystem::create_directories(self_);
    // Both ends are made by this process, so SO_PEERCRED names the test's own pid, the same pid
    // whose folder self_ is under proc_.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
  }
  // GoogleTest runs this even after SetUp skipped, when the descriptors are still -1.
  void TearDown() override {
    if (fds_[0] >= 0) ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  void become(uint64_t start_time, const std::string& exe) {
    std::string stat = std::to_string(::getpid()) + " (a (tricky) name) S";
    // In a stat line the pid, name and state are fields 1 to 3 and the start time is field 22, so
    // 18 zeros fill 4 to 21. The name holds spaces and parentheses, so a reader that splits at
    // blanks or at the first closing parenthesis would land on the wrong field.
    for (int field = 4; field <= 21; ++field) stat += " 0";
    stat += " " + std::to_string(start_time) + " 0 0\n";
    std::ofstream(self_ + "/stat") << stat;
    // create_symlink fails if the name is taken, so the link from an earlier call goes first;
    // remove takes the link and leaves its target.
    std::filesystem::remove(self_ + "/exe");
    std::filesystem::create_symlink(exe, self_ + "/exe");
  }

  // Members are initialised in the order declared, and later ones build on earlier ones: trust_
  // hashes app_, and self_ extends proc_. Reordering them would use a member before it exists.
  testing::TempDir dir_{"verdict"};
  std::string app_ = dir_.write("app", "the application's program");
  std::string other_ = dir_.write("other", "a program of no one we know");
  std::string trust_ = dir_.write("trust", "com.omberlux.pelkos " + digest_hex(app_) + " " + app_ + "\n");
  std::string proc_ = dir_.join("proc");
  std::string self_ = proc_ + "/" + std::to_string(::getpid());
  int fds_[2] = {-1, -1};
};

TEST_F(FakeProcTest, AProcessThatReusesAKeptProcessIdIsCheckedAfresh) {
  PeerCheck check(trust_, proc_);
  become(100, app_);
  auto first = check.verdict(fds_[0], Requirement::Suite);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(first->satisfied);
  EXPECT_TRUE(first->fresh);
  auto again = check.verdict(fds_[0], Requirement::Suite);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->satisfied);
  EXPECT_FALSE(again->fresh);

  // Same pid, but another start time and executable, so the identity differs from the kept one and
  // the lookup misses. A cache keyed by pid alone would return the application's true here.
  become(200, other_);
  auto reused = check.verdict(fds_[0], Requirement::Suite);
  ASSERT_TRUE(reused.ok()) << reused.error();
  EXPECT_FALSE(reused->satisfied);
  EXPECT_TRUE(reused->fresh);
}

TEST_F(FakeProcTest, TheProcessAfterTheCapEmptiesTheKeptVerdicts) {
  PeerCheck check(trust_, proc_);
  // A new start time alone makes a new identity. Size is compared with 256 before inserting, so
  // start 257 finds 256 entries and adds one; start 1000 finds 257, clears them and leaves just
  // its own.
  for (uint64_t start = 1; start <= 257; ++start) {
    become(start, other_);
    ASSERT_TRUE(check.verdict(fds_[0], Requirement::Suite).ok());
  }
  EXPECT_EQ(check.cached_verdicts(), 257u);
  become(1000, app_);
  ASSERT_TRUE(check.verdict(fds_[0], Requirement::Suite).ok());
  EXPECT_EQ(check.cached_verdicts(), 1u);
}

// A person's own copy where no administrator's file is there: its daemon, listed in the person's
// file, enforces it, so the copy's application may do what only the application may, and another
// program of the same user may not; once an administrator's file is there, it alone counts.
TEST_F(FakeProcTest, UnderThePersonsFileTheCopysApplicationPassesAndAnotherProgramOfTheSameUserDoesNot) {
  const std::string daemon = dir_.write("daemon", "the copy's daemon");
  const std::string person = dir_.write("config/pelkDrive/trust", "com.omberlux.pelkos " + digest_hex(app_) + " " +
                                                                      app_ + "\npelkos-daemon " + digest_hex(daemon) +
                                                                      " " + daemon + "\n");
  ASSERT_EQ(::chmod(dir_.join("config/pelkDrive").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(person.c_str(), 0600), 0);
  const std::string administrator = dir_.join("etc/pelkDrive/trust");
  struct Case {
    std::string name;
    bool administrators;  // an administrator's file listing only the daemon
    std::string peer;
    bool application;  // may do what only the application may
    bool admitted;
  } cases[] = {
      {"the copy's application", false, app_, true, true},
      {"another program of the same user", false, other_, false, false},
      {"the copy's daemon, not the application", false, daemon, false, true},
      {"the copy's application beside the administrator's file", true, app_, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.join("etc"));
    if (c.administrators) {
      dir_.write("etc/pelkDrive/trust", "pelkos-daemon " + digest_hex(daemon) + " " + daemon + "\n");
      ASSERT_EQ(::chmod(administrator.c_str(), 0644), 0);
    }
    // The choice of trust file and the enforcement answer are fixed per PeerCheck, so each case
    // needs its own.
    PeerCheck check(TrustPlaces{administrator, person, ::geteuid()}, proc_);
    // The process must look like the daemon before the first enforcing() call, since that call
    // observes our own pid and keeps the answer. After the switch to c.peer the same pid plays the
    // client, and enforcing() still returns true.
    become(1, daemon);
    ASSERT_TRUE(check.enforcing());
    EXPECT_NE(check.suite_requirement().find(c.administrators ? administrator : person), std::string::npos);
    become(2 + (&c - cases), c.peer);
    auto application = check.verdict(fds_[0], Requirement::Application);
    ASSERT_TRUE(application.ok()) << application.error();
    EXPECT_EQ(application->satisfied, c.application);
    EXPECT_EQ(check.admit(fds_[0], check.enforcing()).admitted, c.admitted);
  }
}

TEST(VerdictTest, AnUnsignedBuildEnforcesNothing) {
  // With no trust file named, enforcement is off; admit then finds the test process unlisted,
  // which gives outcome 0, yet lets it in.
  PeerCheck check("");
  EXPECT_FALSE(check.enforcing());
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto admission = check.admit(fds[0], check.enforcing());
  EXPECT_TRUE(admission.admitted);
  EXPECT_EQ(admission.peer.outcome, 0);
  EXPECT_EQ(admission.peer.pid, ::getpid());
  EXPECT_EQ(admission.peer.reason, "does not satisfy: " + check.suite_requirement());
  ::close(fds[0]);
  ::close(fds[1]);
}

// A check that runs out of descriptors partway, at each of its opens in turn (the process folder,
// its stat, its executable, its stat again), says what failed: the live process neither ended nor
// was replaced.
TEST(ObserveProcessTest, ACheckOutOfDescriptorsSaysWhatFailedNotThatTheProcessEnded) {
  // The process's spare is held before the descriptors run out, as a daemon's listeners take it:
  // the check's opens come after it and leave it alone.
  platform::SpareDescriptor::process().refill();
  const std::string self = "process " + std::to_string(::getpid());
  // With 1 free, the folder takes it and the first stat fails. With 2, the first stat's descriptor
  // is given back and the executable takes it, so the second stat is the one that fails. With 3,
  // folder, executable and second stat fit together.
  struct Case {
    size_t free;
    std::string error;  // empty: observed
  } cases[] = {
      {0, self + " cannot be opened in /proc: Too many open files"},
      {1, self + " has no readable stat: Too many open files"},
      {2, self + " has no readable stat: Too many open files"},
      {3, ""},
  };
  for (const auto& c : cases) {
    Result<ObservedProcess, std::string> seen = Err(std::string("not run"));
    {
      testing::DescriptorsUsedUp used_up(c.free);
      seen = observe_process(::getpid());
    }
    if (c.error.empty()) {
      ASSERT_TRUE(seen.ok()) << c.free << " free: " << seen.error();
      EXPECT_EQ(seen->identity.pid, ::getpid());
      ::close(seen->exe_fd);
    } else {
      ASSERT_FALSE(seen.ok()) << c.free << " free";
      EXPECT_EQ(seen.error(), c.error) << c.free << " free";
    }
  }
}

// A daemon's connection threads check their peers while its listeners shed: with no descriptor
// left, the check's opens of /proc never take the spare's number in the instant a shed has it
// closed, so every peer is shed and the spare stays held.
TEST(ObserveProcessTest, ChecksBesideAShedLeaveTheSpareAlone) {
  testing::TempDir dir("peer-shed");
  const testing::ShedRace race = testing::shed_race(dir.join("listening.sock"), [] {
    // A successful observation hands over an open executable descriptor, so the callback closes it
    // before reporting success; left open, it would use up one more on each run.
    auto seen = observe_process(::getpid());
    if (!seen.ok()) return false;
    ::close(seen->exe_fd);
    return true;
  });
  ASSERT_EQ(race.failure, "");
  EXPECT_EQ(race.left_waiting, 0);
  EXPECT_EQ(race.reserve_lost, 0);
  EXPECT_EQ(race.opened, 0);
}

}  // namespace
}  // namespace pelk::peer
