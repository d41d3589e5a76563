/*
 * Tests the fold of the safe-moment reading as a plain table, then its two sources against real
 * and scripted counterparts. The daemon side runs a served daemon and a peer that replies with
 * chosen bytes; the lsof side runs real child processes on freshly mounted disks. Child and
 * ReadsOf make those processes observable, so a test asks for holders only after /proc shows the
 * file or working folder in use. Timings are printed and never compared with a limit.
 */
#include "app/updates/safe_moment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/account/testing/qt_loop.h"
#include "app/updates/update_texts.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/frame_peer.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::app::updates {
namespace {

// Runs the event loop until the reading is answered (a minute's guard stops a hang; it times nothing).
UpdateWaitReading readNow(const std::vector<MountedDrive>& mounts, const DaemonRequesting* client,
                          HolderLookup how = {}) {
  // The answer is posted to the application object, which must therefore exist before a reading
  // starts.
  account::testing::guiApp();
  QObject context;
  std::optional<UpdateWaitReading> answer;
  // Both callbacks refer to locals of this function. If the guard runs out, `context` is destroyed
  // on return and a late answer is dropped instead of writing to `answer`.
  readWaitInputs(&context, [&] { return WaitSnapshot{{}, mounts}; }, client, std::move(how),
                 [&](UpdateWaitReading r) { answer = std::move(r); });
  QDeadlineTimer guard(60000);
  while (!answer && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  EXPECT_TRUE(answer.has_value());
  return answer.value_or(UpdateWaitReading::unknownBecause("no answer"));
}

TEST(SafeMomentTest, TheReadingFoldsHoldsRowsAndHolders) {
  // This row and the next share file ID 7. This one has nothing left to send, so it may name the
  // hold only when no row of the file is still busy.
  const WaitRow sent{"Team", 7, 100, 0, "/Team/plan.key", 50.0, false};
  // 40 of 100 owed at 20 a second gives the 0.6 and 2.0 s expected below.
  const WaitRow owing{"Team", 7, 100, 40, "/Team/plan v2.key", 20.0, false};
  // Size 0 and rate 0 would both be divisors; the case expects them to leave fraction and time
  // unset.
  const WaitRow zero{"Work", 8, 0, 0, "/Work/empty.txt", 0.0, false};
  // Nothing is owed but the file is still landing, so this row must win over an idle row with the
  // same ID listed before it.
  const WaitRow landing{"Work", 9, 10, 0, "/Work/landing.txt", std::nullopt, true};
  const UpdateHolder tail{"tail", "notes.txt", "Team"};
  using R = UpdateWaitReading;
  // Each case states both sources separately: an empty vector is an answer with nothing in it,
  // nullopt is silence. The cases cover each source alone, both silent, and a holder found while
  // the daemon is silent.
  const struct {
    const char* name;
    std::optional<std::vector<Saving>> saving;
    std::vector<WaitRow> rows;
    std::optional<std::vector<UpdateHolder>> holders;
    UpdateWaitReading want;
  } cases[] = {
      {"nothing anywhere", std::vector<Saving>{}, {}, std::vector<UpdateHolder>{}, R::clearReading()},
      {"a hold with no row", std::vector<Saving>{{5, 1}}, {sent}, std::vector<UpdateHolder>{},
       R::blockedBy({SavingBlocker{}})},
      {"the row still owing names it", std::vector<Saving>{{7, 1}}, {sent, owing}, std::vector<UpdateHolder>{},
       R::blockedBy({SavingBlocker{"plan v2.key", "Team", 0.6, 2.0}})},
      {"only a sent row: no time left", std::vector<Saving>{{7, 1}}, {sent}, std::vector<UpdateHolder>{},
       R::blockedBy({SavingBlocker{"plan.key", "Team", 1.0, std::nullopt}})},
      {"size 0 has no fraction, rate 0 no time", std::vector<Saving>{{8, 1}}, {zero}, std::vector<UpdateHolder>{},
       R::blockedBy({SavingBlocker{"empty.txt", "Work", std::nullopt, std::nullopt}})},
      {"a landing row is still saving", std::vector<Saving>{{9, 1}},
       {WaitRow{"Work", 9, 10, 0, "/x", 5.0, false}, landing},
       std::vector<UpdateHolder>{}, R::blockedBy({SavingBlocker{"landing.txt", "Work", 1.0, std::nullopt}})},
      {"the daemon silent, a holder found", std::nullopt, {}, std::vector<UpdateHolder>{tail},
       R::blockedBy({HoldingBlocker{"tail", "notes.txt", "Team"}})},
      {"holds before holders", std::vector<Saving>{{5, 1}}, {}, std::vector<UpdateHolder>{tail},
       R::blockedBy({SavingBlocker{}, HoldingBlocker{"tail", "notes.txt", "Team"}})},
      {"the daemon silent", std::nullopt, {}, std::vector<UpdateHolder>{}, R::unknownBecause(kDaemonSilent)},
      {"lsof silent", std::vector<Saving>{}, {}, std::nullopt, R::unknownBecause(kOpenFilesSilent)},
      {"both silent", std::nullopt, {}, std::nullopt,
       R::unknownBecause(std::string(kDaemonSilent) + "; " + kOpenFilesSilent)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(waitReadingFrom(c.saving, c.rows, c.holders), c.want);
  }
  // A hold without a row has neither file nor drive, so its texts must read well without them.
  EXPECT_EQ(blockerTitle(SavingBlocker{}), "A file is still saving");
  EXPECT_EQ(blockerDetail(SavingBlocker{}), "It lands on its own");
}

TEST(SafeMomentTest, TheRealDaemonSaysWhetherAnythingIsSaving) {
  smb::adapter::testing::ServedDaemon daemon(PELKOS_DAEMON_PATH);
  const auto started = daemon.start();
  ASSERT_TRUE(started.ok()) << started.error();
  const DaemonClient client(daemon.fleet_socket(), 5);
  // Compares with a present but empty list, so a daemon that failed to answer would not pass.
  EXPECT_EQ(savingHolds(&client), std::vector<Saving>{});
  const auto start = std::chrono::steady_clock::now();
  // No drive is mounted, so lsof is not run and the clear reading rests on the daemon's answer
  // alone.
  EXPECT_EQ(readNow({}, &client), UpdateWaitReading::clearReading());
  std::printf("one reading with the real daemon and no drive: %.1f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  // The figure a reading costs with four mounted drives, each asked of lsof in turn (a goal of
  // 300 ms in the release build, printed, not judged).
  pelk::testing::TempDir parent("four-drives");
  // Keeps the disks alive until the test ends, past the reading that looks at them.
  std::vector<pelk::testing::MountedDisk> disks;
  std::vector<MountedDrive> four;
  for (const char* name : {"One", "Two", "Three", "Four"}) {
    disks.push_back(
        pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, parent.path(), name, 16 << 20));
    four.push_back({name, disks.back().path()});
  }
  const auto four_start = std::chrono::steady_clock::now();
  // Nothing has been opened on the new disks, so four drives must read as clear as none.
  EXPECT_EQ(readNow(four, &client), UpdateWaitReading::clearReading());
  std::printf("one reading with the real daemon and four drives: %.1f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - four_start).count());
  daemon.kill();
  // The client object is still there but its daemon is gone. The empty drive list counts as
  // answered, so only the daemon's reason appears.
  EXPECT_EQ(readNow({}, &client), UpdateWaitReading::unknownBecause(kDaemonSilent));
  // Without a client the reading is the same as with a dead daemon.
  EXPECT_EQ(readNow({}, nullptr), UpdateWaitReading::unknownBecause(kDaemonSilent));
}

TEST(SafeMomentTest, SavingHoldsDecodeOnlyWholeRecords) {
  pelk::testing::TempDir dir("fleet");
  pelk::testing::FramePeer peer(dir.path() + "/pelkos.sock");
  std::vector<uint8_t> body;
  // Guards `body`, which the test replaces between requests and the peer's answering function
  // reads.
  std::mutex mu;
  peer.answer_each([&](const pelk::testing::PeerRequest&) {
    std::lock_guard lock(mu);
    return std::vector<pelk::testing::PeerFrame>{{0x80, body, std::nullopt}};
  });
  const DaemonClient client(peer.path(), 5);
  // Used whole and, through end() - 1, one byte short. The short form must be refused outright,
  // not decoded in part.
  const std::vector<uint8_t> one = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 9};
  const struct {
    const char* name;
    std::vector<uint8_t> body;
    // nullopt stands for a reply that cannot be decoded, which must stay distinct from the valid
    // empty list of the first case.
    std::optional<std::vector<Saving>> want;
  } cases[] = {
      {"count 0", {0, 0, 0, 0}, std::vector<Saving>{}},
      {"one record in 20 bytes", one, std::vector<Saving>{{7, 9}}},
      {"19 bytes", std::vector<uint8_t>(one.begin(), one.end() - 1), std::nullopt},
      {"shorter than a count", {0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    {
      // The inner scope releases the lock before the request is sent; holding it any longer would
      // block the peer's answer, which takes the same lock.
      std::lock_guard lock(mu);
      body = c.body;
    }
    EXPECT_EQ(savingHolds(&client), c.want) << c.name;
  }
  // Looks at the requests after all cases have run: each must carry the same operation and no
  // body, whatever the reply was.
  for (const auto& r : peer.requests()) {
    EXPECT_EQ(r.op, 31);  // the saving holds on the wire
    EXPECT_TRUE(r.body.empty());
  }
}

// A child process of the test, killed and reaped when the test is done. It is made once the
// child has reached its program: the child's end of a close-on-exec pipe closes at the exec, so by
// then its working folder is the one asked.
class Child {
 public:
  Child(const std::string& cwd, std::vector<std::string> argv) {
    int ends[2];
    // Without a pipe no process is started and pid_ stays -1, so holds and sitsIn both answer
    // false.
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ends[0]);
      // The folder changes before the program starts, so it is already the working folder once the
      // constructor returns.
      if (chdir(cwd.c_str()) != 0) _exit(126);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      // execv needs a null pointer to end the argument list. The others point into the strings of
      // `argv`, which live until the program replaces this one.
      args.push_back(nullptr);
      execv(args[0], args.data());
      // Reached only if execv failed. _exit ends the forked copy at once, without running the test
      // program's exit handlers.
      _exit(127);
    }
    // The parent must drop its own write end, or the read below would never see the pipe close.
    close(ends[1]);
    char byte;
    // No byte is ever written: read returns 0 when the child's end closes, at the exec or at an
    // early exit. Only an interrupted read is repeated.
    while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(ends[0]);
  }
  ~Child() {
    // The check matters because kill with pid -1 would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      // Waits for the killed child, so it leaves no zombie and no longer holds files when the test
      // goes on to its teardown.
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // Each entry in the process's fd folder is a link to what is open. The comparison is by text, so
  // `path` must be spelled as the kernel reports it, without "..".
  bool holds(const std::string& path) const {
    // With an error code these calls do not throw: a process that is gone, or a descriptor closed
    // meanwhile, just does not match.
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
      if (std::filesystem::read_symlink(fd.path(), ec) == path) return true;
    }
    return false;
  }
  // The cwd link names the working folder, compared as text in the same way.
  bool sitsIn(const std::string& path) const {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/cwd", ec) == path;
  }

 private:
  pid_t pid_ = -1;
};

// Reads of one file, heard through inotify from before the children that read it start: a reader
// holds the file open by the time its read is heard, so each wait ends on an event, not a guess.
class ReadsOf {
 public:
  explicit ReadsOf(const std::string& path) : fd_(inotify_init1(IN_CLOEXEC)) {
    // IN_ACCESS reports reads, not opens, so a program that opens the file without reading it
    // wakes nobody.
    if (fd_ >= 0) inotify_add_watch(fd_, path.c_str(), IN_ACCESS);
  }
  ~ReadsOf() {
    if (fd_ >= 0) close(fd_);
  }
  // Whether `child` holds `path` open, heard within a minute.
  bool awaitHeldBy(const Child& child, const std::string& path) {
    QDeadlineTimer guard(60000);
    // The state is tested before any waiting. An earlier call may already have consumed this
    // child's event, and waiting first would then sit out the whole guard.
    while (!child.holds(path)) {
      pollfd ready{fd_, POLLIN, 0};
      // 0 from poll means the time ran out and a negative value an error; both end the wait as not
      // held. If inotify could not be set up, poll ignores the negative descriptor and runs to the
      // timeout.
      if (guard.hasExpired() || poll(&ready, 1, static_cast<int>(guard.remainingTime())) <= 0) return false;
      char events[4096];
      // The events are read only to empty the queue, or the next poll would return at once; what
      // they say is not used, since holds() decides.
      if (read(fd_, events, sizeof events) < 0 && errno != EINTR) return false;
    }
    return true;
  }

 private:
  int fd_;
};

class HoldersOnAMount : public ::testing::Test {
 protected:
  pelk::testing::TempDir parent{"holders"};
  // Declared after `parent` and before `mounts`: the disk is made inside the first and its path is
  // needed by the second, and members are initialised in declaration order.
  pelk::testing::MountedDisk disk =
      pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, parent.path(), "Team", 64 << 20);
  std::vector<MountedDrive> mounts{{"Team", disk.path()}};
};

TEST_F(HoldersOnAMount, TwoTailsOfOneFileAreOneHolderAndOurOwnFileIsSkipped) {
  const std::string notes = disk.path() + "/notes.txt";
  std::ofstream(notes) << "a line\n";
  // The watch must stand before the children start, or their first read could go unheard.
  ReadsOf reads(notes);
  Child first(disk.path(), {"/usr/bin/tail", "-f", notes});
  // This one sits in the folder above the mount, so it counts only through its open file.
  Child second(disk.path() + "/..", {"/usr/bin/tail", "-f", notes});
  ASSERT_TRUE(reads.awaitHeldBy(first, notes));
  ASSERT_TRUE(reads.awaitHeldBy(second, notes));
  // Opened by the test process itself. HolderLookup{} leaves `own` at 0, so getpid() is the ID
  // skipped and ours.txt must not appear.
  const int own = ::open((disk.path() + "/ours.txt").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(own, 0);
  const auto start = std::chrono::steady_clock::now();
  // The first tail also sits in the mount (its working folder), which adds nothing beside its file.
  const auto holders = updateHolders(mounts, HolderLookup{});
  std::printf("one lsof over a mount: %.1f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  ::close(own);
  ASSERT_TRUE(holders.has_value());
  // Two processes, one holder: application, file and drive are equal, so the second is dropped.
  EXPECT_EQ(*holders, (std::vector<UpdateHolder>{{"tail", "notes.txt", "Team"}}));
  // The list from a real lsof run goes through the same fold as the table cases, down to the texts
  // a person sees.
  const auto reading = waitReadingFrom(std::vector<Saving>{}, {}, holders);
  ASSERT_EQ(reading.kind, UpdateWaitReading::Kind::blocked);
  EXPECT_EQ(blockerTitle(reading.blockers[0]), "tail has notes.txt open");
  EXPECT_EQ(blockerDetail(reading.blockers[0]), "Team, Save and close it to go on");
}

TEST_F(HoldersOnAMount, TheMountAloneIsAFileAndNoDriveRunsNoLsof) {
  Child sitting(disk.path(), {"/bin/sleep", "600"});
  // One look is enough, as the constructor returns only after the exec.
  ASSERT_TRUE(sitting.sitsIn(disk.path()));
  // The working folder is the mount itself, so there is no file to name and "a file" stands in.
  EXPECT_EQ(updateHolders(mounts, HolderLookup{}), (std::vector<UpdateHolder>{{"sleep", "a file", "Team"}}));
  // With nothing mounted lsof is not asked at all: a missing one does not matter.
  EXPECT_EQ(updateHolders({}, HolderLookup{"/nonexistent/lsof"}), std::vector<UpdateHolder>{});
}

// One lsof run serves every drive: each holder is named with the drive it holds, in the drives'
// order, and a drive with nothing open adds nothing.
TEST_F(HoldersOnAMount, OneRunNamesEachDrivesHolders) {
  auto second = pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, parent.path(), "Photos",
                                                 16 << 20);
  auto third = pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, parent.path(), "Empty",
                                                16 << 20);
  const std::string notes = second.path() + "/notes.txt";
  std::ofstream(notes) << "a line\n";
  ReadsOf reads(notes);
  // Runs from the parent folder, outside all three drives, so its open file alone ties it to
  // Photos.
  Child reader(parent.path(), {"/usr/bin/tail", "-f", notes});
  Child sitting(disk.path(), {"/bin/sleep", "600"});
  ASSERT_TRUE(reads.awaitHeldBy(reader, notes));
  ASSERT_TRUE(sitting.sitsIn(disk.path()));
  // The drive with nothing open is in the middle on purpose: if its empty result were left out,
  // Team's holder would be credited to the wrong drive.
  const std::vector<MountedDrive> three{{"Photos", second.path()}, {"Empty", third.path()}, {"Team", disk.path()}};
  EXPECT_EQ(updateHolders(three, HolderLookup{}),
            (std::vector<UpdateHolder>{{"tail", "notes.txt", "Photos"}, {"sleep", "a file", "Team"}}));
}

TEST_F(HoldersOnAMount, AHangingLsofIsNoAnswer) {
  const std::string slow = parent.path() + "/slow-lsof";
  // The stream is a temporary, so the script is written and closed by the end of this statement,
  // before it is run.
  std::ofstream(slow) << "#!/bin/sh\nexec sleep 30\n";
  // A file made by ofstream is not executable; the script needs that permission to start at all.
  std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
  HolderLookup how;
  how.lsof = slow;
  // Far below the script's 30 s, so the lookup ends by its limit and not because the program
  // finished.
  how.seconds = 0.2;
  EXPECT_EQ(updateHolders(mounts, how), std::nullopt);
  // Nothing is being saved and the daemon side has answered, so the open-files reason must stand
  // alone.
  EXPECT_EQ(waitReadingFrom(std::vector<Saving>{}, {}, updateHolders(mounts, how)),
            UpdateWaitReading::unknownBecause(kOpenFilesSilent));
}

}  // namespace
}  // namespace pelk::app::updates
