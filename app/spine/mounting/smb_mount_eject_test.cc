// The eject's gates in order, with their sentences word for word, through SmbMount over scripted
// checks, a scripted unmount and, for an unmount past its deadline, a stand-in tool that ends only
// when the test lets it; then the guarded entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <future>

#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/spine/tokens/in_process_notices.h"
#include "app/spine/tokens/spend_check.h"

namespace pelk::mounting {
namespace {

using testing::ScriptedSurroundings;
using testing::spinUntil;
using A = spine::Safeguard::Action;

// Runs SmbMount's ejects with the outside checks replaced by scripted ones, and compares
// sentences, log lines and the calls made. A test sets the fixture's fields to choose the answers;
// the scripts take lock because they are called from background threads. The re-reads after an
// unmount sleep on a clock the test moves, and a shell reading from a FIFO plays an unmount past
// its deadline. Colouring puts an icon maker and a colour store on top and follows the notes of a
// colour change over the same scripts.
class Ejecting : public ::testing::Test, public ScriptedSurroundings {
 protected:
  // Starts from the fixture's services and replaces what an eject asks. A test that needs more,
  // such as an icon maker, adds to this set and builds its own mount from it.
  MountServices ejectServices() {
    MountServices s = services();
    s.writeProbe = [this](const std::string& path) {
      std::shared_future<void> gate;
      {
        std::lock_guard hold(lock);
        ++probes;
        probed.push_back(path);
        gate = probe_gate;
      }
      // Waited on outside the lock: a test that holds the probe here still has to take the lock to
      // see probes go up.
      if (gate.valid()) gate.wait();
      std::lock_guard hold(lock);
      return probe;
    };
    s.holders = [this](const std::string&) {
      std::lock_guard hold(lock);
      return holders;
    };
    s.quietMoment = [this](const std::string& socket) {
      std::lock_guard hold(lock);
      quiet_sockets.push_back(socket);
      return quiet;
    };
    s.unmount = [this](const std::string& path, desktop::Bounded::LateEnding late) {
      std::lock_guard hold(lock);
      ++unmounts;
      order.push_back("unmount " + path);
      // Opening the FIFO for reading blocks until a writer comes, so the shell outlasts its 0.05 s
      // deadline. "sh" fills $0 and the gate's path $1. The share's path goes along too, and
      // isRunning is asked about that path later.
      if (stand_in) return desktop::Bounded::run("/bin/sh", {"-c", "read line < \"$1\"", "sh", gate}, path,
                                                 std::move(late), 0.05);
      // Takes the share off the scripted mount list, which is where the eject looks for success; a
      // status of 0 in unmount_out does not make it ejected.
      if (unmount_lets_go) std::erase(listed, path);
      return unmount_out;
    };
    s.lettingGo = [](const std::string& path) { return desktop::Bounded::isRunning(path); };
    s.restartAdapter = [this](uid_t uid) {
      std::lock_guard hold(lock);
      restarted_for.push_back(uid);
      return restart;
    };
    s.approveUnmount = [this](const std::string& path) {
      std::lock_guard hold(lock);
      order.push_back("approve " + path);
    };
    return s;
  }
  // Lists the share and writes the record that it is soft, without which eject refuses before the
  // probe.
  void mountedSoft() {
    list(true);
    ASSERT_FALSE(recordSoftMount(places, testing::kDriveId, mountPoint()));
  }
  // The outer optional tells whether done was called, the inner one holds the refusal. An ejected
  // share therefore comes back as nullopt.
  std::optional<std::string> awaitEject(bool restart_when_silent, bool wait_for_quiet) {
    std::optional<std::optional<std::string>> got;
    smb.eject(restart_when_silent, wait_for_quiet, [&](std::optional<std::string> s) { got = s; });
    // The re-reads after an unmount sleep on the test's clock.
    while (!got) {
      // Either the eject has ended or it sleeps between re-reads. Moving the clock just to the
      // next wake-up lets a test measure how long an eject took.
      EXPECT_TRUE(spinUntil([&] { return got.has_value() || clock->sleeping() > 0; }));
      if (!got && clock->sleeping() > 0) clock->advance(clock->untilNextMs());
    }
    return *got;
  }
  void releaseStandIn() {
    std::FILE* f = std::fopen(gate.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("go\n", f);
    std::fclose(f);
  }

  WriteProbe probe{WriteProbe::Kind::ok, {}};
  std::shared_future<void> probe_gate;
  int probes = 0;
  std::vector<std::string> probed;
  std::optional<std::vector<OpenFileHolder>> holders = std::vector<OpenFileHolder>{};
  EjectQuiet::Quiet quiet{EjectQuiet::Quiet::Kind::quiet, 0.1, 0, {}};
  std::vector<std::string> quiet_sockets;
  int unmounts = 0;
  bool unmount_lets_go = true;
  std::optional<desktop::ProcessOutcome> unmount_out = desktop::ProcessOutcome{0, ""};
  bool stand_in = false;
  std::string gate = home.path() + "/umount-gate";
  AdapterRestart restart{0, "", "pelkos-supervisor"};
  std::vector<uid_t> restarted_for;
  std::vector<std::string> order;
  // Has to stay the last member: its services use the fields above, which must be set up before it
  // and outlive it.
  SmbMount smb{testing::kDriveId, "Work", ejectServices()};
};

const std::string kBusy = "Work is busy mounting or ejecting. Try again in a moment.";

// The whole path with nothing in the way. Success says nothing, so the proof lies in the order of
// the calls, the share gone from the list and the two status lines in the log.
TEST_F(Ejecting, AnIdleDriveIsApprovedThenUnmountedAndNothingIsSaid) {
  mountedSoft();
  EXPECT_EQ(awaitEject(true, true), std::nullopt);
  EXPECT_FALSE(smb.mounted());
  EXPECT_FALSE(smb.working());
  EXPECT_EQ(probed, std::vector<std::string>{mountPoint()});
  EXPECT_EQ(quiet_sockets, std::vector<std::string>{places.shared().drive_socket(testing::kDriveId)});
  EXPECT_EQ(order, (std::vector<std::string>{"approve " + mountPoint(), "unmount " + mountPoint()}));
  EXPECT_EQ(log.matching("Work: Checking the share is idle").size(), 1u);
  EXPECT_EQ(log.matching("Work: Ejecting").size(), 1u);
  // Not mounted: none again, and nothing is probed or unmounted.
  EXPECT_EQ(awaitEject(true, true), std::nullopt);
  EXPECT_EQ(probes, 1);
  EXPECT_EQ(unmounts, 1);
}

TEST_F(Ejecting, ASecondEjectWhileTheFirstProbesIsBusyAndAGuardedOneDoesNothing) {
  mountedSoft();
  // The unset promise keeps the first eject inside its probe, with working_ on, until hold_probe
  // is set.
  std::promise<void> hold_probe;
  probe_gate = hold_probe.get_future().share();
  std::optional<std::optional<std::string>> first;
  smb.eject(true, false, [&](std::optional<std::string> s) { first = s; });
  ASSERT_TRUE(spinUntil([&] {
    std::lock_guard hold(lock);
    return probes == 1;
  }));
  std::optional<std::string> second;
  smb.eject(true, false, [&](std::optional<std::string> s) { second = s; });
  EXPECT_EQ(second, kBusy);
  const std::string status = smb.status();
  bool guarded_done = false;
  // A genuine answer, so that it is the busy check and not the token check that ends the guarded
  // call.
  const auto answer = spine::mintAnswer(spine::Safeguard::Kind::Eject, A::ejectIdleDrive);
  smb.ejectGuarded(A::ejectIdleDrive, false, answer.token, answer.subject, [&] { guarded_done = true; });
  EXPECT_TRUE(guarded_done);
  EXPECT_EQ(smb.status(), status) << "a guarded eject on a busy mount changes nothing";
  EXPECT_EQ(smb.failure().failure, std::nullopt);
  hold_probe.set_value();
  ASSERT_TRUE(spinUntil([&] { return first.has_value(); }));
  EXPECT_EQ(*first, std::nullopt);
  EXPECT_EQ(probes, 1);
}

// Two ways to lack the record, each with its own sentence: none was written, or the mount tried to
// write it and failed.
TEST_F(Ejecting, AMountWithoutASoftRecordIsNeverUnmounted) {
  list(true);
  EXPECT_EQ(awaitEject(true, true),
            "Hard mount from an earlier version; unmounting it wedges the kernel. Reboot to clear it; the next mount is "
            "soft.");
  EXPECT_EQ(log.matching("refused to unmount " + mountPoint() +
                         ": no marker names this path; it may be a hard mount from an earlier version")
                .size(),
            1u);
  EXPECT_FALSE(smb.working());
  EXPECT_EQ(probes, 0);

  // A mount that could not write its record says why: the record's place is taken by a folder.
  list(false);
  const std::string record = places.mountedSoftRecord(testing::kDriveId);
  // A folder at the record's path makes the write fail while the mount itself still ends with code
  // 0.
  ASSERT_EQ(::mkdir(record.c_str(), 0700), 0);
  std::optional<int32_t> code;
  smb.mount(false, [&](int32_t c) { code = c; });
  ASSERT_TRUE(spinUntil([&] { return code.has_value(); }));
  ASSERT_EQ(*code, 0);
  ASSERT_TRUE(smb.softRecordFailure().has_value());
  const std::string why = *smb.softRecordFailure();
  EXPECT_EQ(awaitEject(true, true), "Cannot eject: this device mounted the drive but could not record that it did (" +
                                        why + "), so PELK DRIVE will not risk the unmount. Eject it from the Files "
                                              "sidebar instead; the next mount records it and the button works again.");
  EXPECT_EQ(log.matching("refused to unmount " + mountPoint() + ": the record failed at mount time: " + why).size(), 1u);
  EXPECT_TRUE(smb.mounted());
  EXPECT_EQ(unmounts, 0);
}

// The same silence is treated by who asks: with restart_when_silent the adapter is restarted,
// without it the eject just ends. The calls follow one another on one mount, so a refusal that
// left working_ on would show up as the busy sentence in the next.
TEST_F(Ejecting, ASilentServerIsRestartedForThePersonAndLeftAloneForAColourChange) {
  mountedSoft();
  answers = false;
  EXPECT_EQ(awaitEject(true, true), "PELK DRIVE stopped answering. Restarting it; try Eject again in a moment.");
  EXPECT_TRUE(smb.refusedOnSilence());
  EXPECT_EQ(restarted_for, std::vector<uid_t>{1000});
  EXPECT_EQ(log.matching("adapter on 14459 not answering SMB; refusing eject, restarting the adapter").size(), 1u);
  // Status 3 without a text, so the log has to name the tool and its exit.
  restart = {3, "", "pelkos-supervisor"};
  EXPECT_EQ(awaitEject(true, true),
            "PELK DRIVE stopped answering and could not be restarted. Use Reconnect under Support.");
  EXPECT_EQ(log.matching("restarting the adapter failed: pelkos-supervisor exit 3").size(), 1u);
  EXPECT_EQ(awaitEject(false, true), "PELK DRIVE isn't answering right now, so Work was not ejected.");
  EXPECT_EQ(log.matching("adapter on 14459 not answering SMB; not ejecting Work for a colour change").size(), 1u);
  EXPECT_EQ(restarted_for.size(), 2u) << "a colour change restarts nothing";
  EXPECT_TRUE(smb.mounted());
  EXPECT_FALSE(smb.working());
  EXPECT_EQ(probes, 0);
  // The next eject starts afresh.
  answers = true;
  EXPECT_EQ(awaitEject(true, false), std::nullopt);
  EXPECT_FALSE(smb.refusedOnSilence());
}

TEST_F(Ejecting, TheWriteProbesRefusalsSayWhatStoppedIt) {
  // The first two rows give no holders, because their outcomes do not ask for them. The last two
  // differ in the holders alone: a name fills the "Close" sentence, nullopt gives the one that
  // names nobody.
  const struct {
    WriteProbe probe;
    std::optional<std::vector<OpenFileHolder>> holders;
    std::string sentence;
    std::string line;
  } cases[] = {
      {{WriteProbe::Kind::cannotRun, "No such file or directory"}, {},
       "Cannot check the share is idle, so not ejecting. Eject Work from the Files sidebar instead. (No such file or "
       "directory)",
       "eject write probe could not run: No such file or directory"},
      {{WriteProbe::Kind::failed, "Read-only file system"}, {},
       "The share refused a test write, so not ejecting. Read-only file system",
       "eject write probe failed on " + mountPoint() + ": Read-only file system"},
      {{WriteProbe::Kind::stalled, {}}, std::vector<OpenFileHolder>{{"tail", "notes.txt", 7, false}},
       "Still finishing writes, so not ejecting. Close tail (notes.txt).",
       "write probe on " + mountPoint() + " did not finish in 3.000000s; refusing eject; holding: tail (notes.txt)"},
      {{WriteProbe::Kind::stalled, {}}, std::nullopt,
       "Still finishing writes, so not ejecting. Nothing on this device could be named as holding it.",
       "write probe on " + mountPoint() + " did not finish in 3.000000s; refusing eject; holding: not named"},
  };
  mountedSoft();
  for (const auto& c : cases) {
    probe = c.probe;
    holders = c.holders;
    EXPECT_EQ(awaitEject(true, true), c.sentence);
    EXPECT_EQ(log.matching(c.line).size(), 1u) << c.line;
    EXPECT_FALSE(smb.working());
    EXPECT_TRUE(smb.mounted());
  }
  EXPECT_EQ(unmounts, 0);
  // A refused probe ends the eject before the quiet moment is asked for, although these calls
  // wanted it.
  EXPECT_TRUE(quiet_sockets.empty());
}

TEST_F(Ejecting, NoQuietMomentIsOnlySaid) {
  mountedSoft();
  // 2.004 is logged with two decimals, so the line says 2.00 s.
  quiet = {EjectQuiet::Quiet::Kind::busy, 2.004, 3, {}};
  EXPECT_EQ(awaitEject(true, true), std::nullopt);
  EXPECT_EQ(log.matching("Work: 3 request(s) still in flight after 2.00 s; unmounting anyway, so macOS may add up to 3 s")
                .size(),
            1u);
  mountedSoft();
  quiet = {EjectQuiet::Quiet::Kind::unknown, 0, 0, "PELK DRIVE did not answer"};
  EXPECT_EQ(awaitEject(true, true), std::nullopt);
  EXPECT_EQ(log.matching("Work: could not wait for a quiet moment (PELK DRIVE did not answer); unmounting without one, "
                         "so macOS may add up to 3 s")
                .size(),
            1u);
  mountedSoft();
  EXPECT_EQ(awaitEject(true, false), std::nullopt);
  EXPECT_EQ(quiet_sockets.size(), 2u) << "without wait-for-quiet nothing is asked";
}

TEST_F(Ejecting, AnUnmountThatLeavesTheShareListedNamesWhoHoldsIt) {
  mountedSoft();
  unmount_lets_go = false;
  // No text, so the log falls back to "exit 32"; the second half gives a text, which is logged in
  // place of the status.
  unmount_out = desktop::ProcessOutcome{32, ""};
  holders = std::vector<OpenFileHolder>{{"tail", "notes.txt", 7, false}};
  const int64_t before = clock->nowMs();
  EXPECT_EQ(awaitEject(true, false), "Not ejected: tail (notes.txt) still has files open. Close them and try again.");
  // The list is read, then the eject sleeps 100 ms, ten times over, which makes the 1000.
  EXPECT_EQ(clock->nowMs() - before, 1000) << "ten re-reads, 0.1 s apart";
  EXPECT_EQ(log.matching("umount " + mountPoint() + " failed: exit 32; holding: tail (notes.txt)").size(), 1u);
  holders = std::vector<OpenFileHolder>{};
  unmount_out = desktop::ProcessOutcome{1, "target is busy"};
  EXPECT_EQ(awaitEject(true, false), "Not ejected. Collect diagnostics and send them to us.");
  EXPECT_EQ(log.matching("umount " + mountPoint() + " failed: target is busy; holding: not named").size(), 1u);
  EXPECT_TRUE(smb.mounted());
  EXPECT_FALSE(smb.working());
}

TEST_F(Ejecting, AnUnmountThatStaysListedForHalfASecondStillEjects) {
  mountedSoft();
  unmount_lets_go = false;
  std::optional<std::optional<std::string>> got;
  smb.eject(true, false, [&](std::optional<std::string> s) { got = s; });
  // Five reads each find the share and sleep 100 ms, 500 ms in all and half of what the eject
  // allows.
  for (int reads = 0; reads < 5; ++reads) {
    ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0; }));
    clock->advance(100);
  }
  list(false);
  ASSERT_TRUE(spinUntil([&] { return got.has_value() || clock->sleeping() > 0; }));
  // The sixth read may have run before the share left the list; one more step then brings the read
  // that finds it gone.
  if (!got) clock->advance(100);
  ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, std::nullopt);
}

TEST_F(Ejecting, AnUnmountPastItsDeadlineKeepsThePathLettingGoUntilItEnds) {
  mountedSoft();
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  stand_in = true;
  holders = std::vector<OpenFileHolder>{{"tail", "notes.txt", 7, false}};
  EXPECT_EQ(awaitEject(true, false),
            "Not ejected yet: Work did not let go in 15 seconds. Close tail (notes.txt), then try again.");
  EXPECT_EQ(log.matching("umount " + mountPoint() +
                         " did not return in 15.000000s; left to the kernel, not forced; holding: tail (notes.txt)")
                .size(),
            1u);
  EXPECT_FALSE(smb.working());
  EXPECT_EQ(awaitEject(true, false), "Work is still letting go from the last Eject. Try again in a moment.");
  EXPECT_EQ(probes, 1);
  // A colour change waits for this drive to mount again.
  smb.setColourEndsOnMount(true);
  releaseStandIn();
  const std::string late = "Work: umount " + mountPoint() + " returned after its 15.000000s deadline: exit 0";
  // The late ending reaches the mount through a queued call, so it can come some time after the
  // shell ended; the line and the flag are waited for together.
  ASSERT_TRUE(spinUntil([&] { return log.matching(late).size() == 1 && smb.remountWhenAdapterReturns(); }));
  EXPECT_EQ(smb.colourNote(), "The new colour is saved. Work let go late, and mounts again on its own as soon as it's ready.");
  ASSERT_TRUE(spinUntil([&] { return !desktop::Bounded::isRunning(mountPoint()); }));

  // Past its deadline while the share did go: ejected; without holders it says what to try.
  ::unlink(gate.c_str());
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  holders = std::vector<OpenFileHolder>{};
  EXPECT_EQ(awaitEject(true, false),
            "Not ejected yet: Work did not let go in 15 seconds. Try Eject again in a moment, or collect diagnostics.");
  releaseStandIn();
  // A late exit that is no success, or comes outside a colour change, only logs.
  ASSERT_TRUE(spinUntil([&] { return log.matching(late).size() == 2; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(smb.remountWhenAdapterReturns());
  ASSERT_TRUE(spinUntil([&] { return !desktop::Bounded::isRunning(mountPoint()); }));
  ::unlink(gate.c_str());
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  std::optional<std::optional<std::string>> got;
  smb.eject(true, false, [&](std::optional<std::string> s) { got = s; });
  // Waiting for the tool first makes the share leave the list while the unmount is under way,
  // which is the case the read after the deadline is there for.
  ASSERT_TRUE(spinUntil([&] { return desktop::Bounded::isRunning(mountPoint()); }));
  list(false);
  ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, std::nullopt);
  releaseStandIn();
  ASSERT_TRUE(spinUntil([&] { return !desktop::Bounded::isRunning(mountPoint()); }));
}

// Collects the words of forged-token notices for as long as it lives. The observer holds this, so
// the destructor has to remove it before the lock and the list go.
class ForgedWords {
 public:
  ForgedWords() {
    id_ = spine::InProcessNotices::shared().observe(std::string(spine::kForgedNotice), [this](const spine::NoticeInfo& i) {
      std::lock_guard hold(lock_);
      words_.push_back(i.at("words"));
    });
  }
  ~ForgedWords() { spine::InProcessNotices::shared().remove(id_); }
  std::vector<std::string> words() {
    std::lock_guard hold(lock_);
    return words_;
  }

 private:
  uint64_t id_;
  std::mutex lock_;
  std::vector<std::string> words_;
};

TEST_F(Ejecting, AGuardedEjectSpendsItsTokenThenLeavesARefusalOnTheMount) {
  mountedSoft();
  ForgedWords forged;
  const auto genuine = spine::mintAnswer(spine::Safeguard::Kind::Eject, A::ejectWithFilesOpen);
  const std::string status = smb.status();
  // Three ways to be wrong: one bit of the token flipped, a token made for a restart, and a
  // genuine token shown for another drive. Each call still runs done, yet changes no status and
  // starts no probe.
  for (const auto& [token, subject] :
       {std::pair{spine::Bits128{genuine.token.first ^ 1, genuine.token.second}, genuine.subject},
        std::pair{spine::restartToken(A::installUpdate, {}), spine::Bits128{}},
        std::pair{genuine.token, spine::sha256Prefix128("another drive")}}) {
    bool done = false;
    smb.ejectGuarded(A::ejectWithFilesOpen, true, token, subject, [&] { done = true; });
    EXPECT_TRUE(done);
  }
  EXPECT_EQ(forged.words().size(), 3u);
  EXPECT_EQ(forged.words()[0], "PELK DRIVE stopped an eject that no question you answered allowed, so nothing ran. "
                               "Collect diagnostics and send them to us.");
  EXPECT_EQ(log.matching("forged Eject token for ejectWithFilesOpen; refused where it was spent").size(), 3u);
  EXPECT_EQ(smb.status(), status);
  EXPECT_TRUE(isListed());
  EXPECT_EQ(probes, 0);

  // A genuine answer on a silent server: the refusal stays in the status and the memo, which waits
  // on the server.
  answers = false;
  // An earlier failure is put on the mount so that the memo checked below shows it replaced. The
  // last field of that memo is true because the server was silent.
  smb.setFailure({"an earlier failure", true, false});
  bool done = false;
  smb.ejectGuarded(A::ejectWithFilesOpen, true, genuine.token, genuine.subject, [&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  const std::string sentence = "PELK DRIVE stopped answering. Restarting it; try Eject again in a moment.";
  EXPECT_EQ(smb.status(), sentence);
  EXPECT_EQ(smb.failure(), (MountFailureMemo{sentence, true, true}));
  answers = true;
  done = false;
  smb.ejectGuarded(A::ejectWithFilesOpen, true, genuine.token, genuine.subject, [&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_FALSE(smb.mounted());
  EXPECT_EQ(smb.failure().failure, std::nullopt);
}

TEST_F(Ejecting, AGuardedEjectWaitsOutAPendingColourChange) {
  mountedSoft();
  std::promise<void> icon_made;
  // Holds the change at its icon, the step after which the colour is stored and the cancel is
  // noticed.
  std::shared_future<void> icon = icon_made.get_future().share();
  MountServices s = ejectServices();
  s.makeIcon = [icon](const std::string&, const std::string&) -> std::optional<std::string> {
    icon.wait();
    return std::nullopt;
  };
  std::vector<std::string> stored;
  s.storeColour = [&](const std::string& id, const std::string& colour) { stored.push_back(id + "=" + colour); };
  SmbMount m(testing::kDriveId, "Work", s);
  m.startColourChange("cobalt");
  EXPECT_EQ(m.colourPending(), 1);
  // The change is at its icon.
  ASSERT_TRUE(spinUntil([&] { return m.colourNote() == "Applying cobalt\u2026"; }));
  bool done = false;
  const auto answer = spine::mintAnswer(spine::Safeguard::Kind::Eject, A::installUpdate);
  m.ejectGuarded(A::installUpdate, false, answer.token, answer.subject, [&] { done = true; });
  EXPECT_EQ(m.colourNote(), "Ejecting Work once the colour change lets go\u2026");
  // Gives an eject that did not wait the chance to show itself.
  QCoreApplication::processEvents();
  EXPECT_EQ(probes, 0) << "nothing is ejected before the colour change ends";
  icon_made.set_value();
  ASSERT_TRUE(spinUntil([&] { return done; }));
  // The colour is stored though the change was cancelled: applyColour stores it as soon as the
  // icon is made, and the cancel is read after that.
  EXPECT_EQ(stored, std::vector<std::string>{std::string(testing::kDriveId) + "=cobalt"});
  EXPECT_EQ(m.colourNote(), "");
  EXPECT_EQ(m.colourPending(), 0);
  EXPECT_FALSE(m.mounted());
  EXPECT_EQ(probes, 1);
}

// A colour change over the scripted eject and mount: its icon maker answers `icon_failure`, and
// every note it shows is kept in order.
class Colouring : public Ejecting {
 protected:
  // The mount is built here, after the icon maker and the store have joined its services. Notes
  // are taken down as they change, the empty one that clears the display included.
  Colouring() {
    MountServices s = ejectServices();
    s.makeIcon = [this](const std::string& colour, const std::string&) -> std::optional<std::string> {
      std::lock_guard hold(lock);
      icons.push_back(colour);
      return icon_failure;
    };
    // No lock: applyColour calls this in its completion, not in the background call.
    s.storeColour = [this](const std::string&, const std::string& colour) { stored.push_back(colour); };
    m.emplace(testing::kDriveId, "Work", s);
    QObject::connect(&*m, &SmbMount::colourNoteChanged, [this] { notes.push_back(m->colourNote()); });
  }
  // Runs the changes to their end, moving the test's clock over each sleep.
  void settle() {
    while (m->colourPending() > 0) {
      // A change may sleep in the eject's re-reads or between two tries to mount. It may also have
      // ended during this wait, so the count is looked at again before the clock moves.
      ASSERT_TRUE(spinUntil([&] { return m->colourPending() == 0 || clock->sleeping() > 0; }));
      if (m->colourPending() > 0 && clock->sleeping() > 0) clock->advance(clock->untilNextMs());
    }
  }

  std::optional<std::string> icon_failure;
  std::vector<std::string> icons;
  std::vector<std::string> stored;
  std::vector<std::string> notes;
  std::optional<SmbMount> m;
};

TEST_F(Colouring, EachWayAChangeEndsSaysItsNote) {
  // The rows follow the endings of remountForColour; a refused eject comes after the table. A
  // refused connection can be retried, so the note promises a mount on its own and the remount
  // flag is on, while code 13 is final and the note asks for Mount.
  const struct {
    const char* what;
    std::optional<std::string> iconFailure;
    bool mountedFirst;
    bool ejects;
    Answer remount;
    std::vector<std::string> notes;  // after "Applying Teal…"
    bool endsOnMount;
    bool mountedAfter;
    bool remountWhenBack;
  } cases[] = {
      {"the icon could not be made", "no room for the icon", true, true, mounted(),
       {"Could not apply Teal: no room for the icon"}, false, true, false},
      {"not mounted", std::nullopt, false, true, mounted(),
       {"Teal is saved. Work shows it the next time it mounts."}, true, false, false},
      {"ejected and mounted again", std::nullopt, true, true, mounted(), {"Showing Teal on Work\u2026", ""}, false, true,
       false},
      {"a final mount failure", std::nullopt, true, true, failing("Permission denied", 13),
       {"Showing Teal on Work\u2026", "Teal is saved, but Work did not mount again. Press Mount to try again."}, true,
       false, false},
      {"the server not back within 20 s", std::nullopt, true, true, failing("Connection refused"),
       {"Showing Teal on Work\u2026", "Teal is saved. Work mounts again on its own as soon as it's ready."}, true, false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.mountedFirst) mountedSoft();
    else list(false);
    m->refreshState();
    m->setRemountWhenAdapterReturns(false);
    icon_failure = c.iconFailure;
    mount_answer = c.remount;
    notes.clear();
    stored.clear();
    // unmounts keeps counting over the rows, so the difference is compared: 1 for a mounted share
    // whose icon was made, 0 for the failed icon and for the unmounted share.
    const int unmountsBefore = unmounts;
    m->startColourChange("Teal");
    EXPECT_EQ(m->colourPending(), 1);
    settle();
    std::vector<std::string> want{"Applying Teal\u2026"};
    want.insert(want.end(), c.notes.begin(), c.notes.end());
    EXPECT_EQ(notes, want);
    EXPECT_EQ(m->colourEndsOnMount(), c.endsOnMount);
    EXPECT_EQ(m->mounted(), c.mountedAfter);
    EXPECT_EQ(m->remountWhenAdapterReturns(), c.remountWhenBack);
    EXPECT_EQ(stored, c.iconFailure ? std::vector<std::string>{} : std::vector<std::string>{"Teal"});
    EXPECT_EQ(unmounts - unmountsBefore, c.mountedFirst && !c.iconFailure ? 1 : 0);
  }

  // The eject refused: the drive keeps its old icon mounted, and the refusal is its status.
  mountedSoft();
  m->refreshState();
  // The tool returns 16 and the share stays listed, so the eject is refused after its re-reads.
  unmount_lets_go = false;
  unmount_out = desktop::ProcessOutcome{16, "busy"};
  notes.clear();
  m->startColourChange("Teal");
  settle();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[1], "Showing Teal on Work\u2026");
  EXPECT_EQ(notes[2], "Teal is saved. Work shows it after it's ejected and mounted again. " + m->status());
  EXPECT_TRUE(m->colourEndsOnMount());
  EXPECT_TRUE(m->mounted());
  EXPECT_EQ(m->failure(), (MountFailureMemo{m->status(), true, false}));
}

TEST_F(Colouring, ChangesApplyInTheOrderStartedAndAMountGoneCountsNothing) {
  list(false);
  m->refreshState();
  m->startColourChange("Teal");
  // It waits for the first change through previous, so the order does not rest on which icon is
  // made faster.
  m->startColourChange("Cobalt");
  EXPECT_EQ(m->colourPending(), 2);
  settle();
  EXPECT_EQ(icons, (std::vector<std::string>{"Teal", "Cobalt"}));
  EXPECT_EQ(stored, (std::vector<std::string>{"Teal", "Cobalt"}));
  EXPECT_EQ(m->colourNote(), "Cobalt is saved. Work shows it the next time it mounts.");

  // The drive leaves the list before its change runs: no icon, nothing stored.
  icons.clear();
  m->startColourChange("Amber");
  // The change is still a queued call at this point, and the mount goes before that call can run.
  m.reset();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // Events, then the pool, then events again: a job started after all would have noted its icon by
  // the time the list is checked.
  backgroundPool().waitForDone();
  QCoreApplication::processEvents();
  EXPECT_TRUE(icons.empty());
}

}  // namespace
}  // namespace pelk::mounting
