// A drive's live row over its real DriveMount and SmbMount with scripted surroundings: the row's
// content from the mount, its actions, and the careful eject: an idle drive at once, a running save
// asking Eject anyway or Wait, Wait against the real wait loop on a clock the test moves, files
// open asking by name, a wrong door and a forged answer running nothing.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/spine/tokens/cost_texts.h"
#include "app/views/tray/tray_drive_live.h"

namespace pelk::app::views {
namespace {

using mounting::EjectQuiet::Waited;
using mounting::testing::kDriveId;
using mounting::testing::ScriptedSurroundings;
using mounting::testing::spinUntil;
using spine::Safeguard::Action;
using spine::Safeguard::Kind;

// The daemon's activity as the wait loop polls it: a save running until `saving_until` seconds on
// the test's own clock, or no answer at all.
struct ScriptedActivity {
  // The wait loop's callbacks take this lock at each poll and sleep, and the test takes it to
  // reset or read the fields around a wait.
  std::mutex lock;
  double now = 0;
  // Far past the two minutes a wait lasts, so unless a case lowers it the save outlives the wait.
  double saving_until = 1e9;
  bool answers = true;
  int polls = 0;
  mounting::EjectQuiet::Waited wait() {
    mounting::ActivityPolling p;
    p.fetch = [this]() -> std::optional<mounting::DriveActivity> {
      std::lock_guard hold(lock);
      // Counted before the answer is chosen, so a poll that gets no answer counts too.
      ++polls;
      if (!answers) return std::nullopt;
      mounting::DriveActivity a;
      a.known = true;
      // With saving_until at 3, polls before second 3 report one write; from 3 on the answer is
      // still known but its list is empty, which ends the wait as a finished save.
      if (now < saving_until) a.writes.push_back({7, mounting::kIntentUnsaved, 1'700'000'000'000});
      return a;
    };
    p.uptime = [this] {
      std::lock_guard hold(lock);
      return now;
    };
    p.wallMs = [] { return uint64_t{1'700'000'000'000}; };
    // Sleeping only moves the scripted clock, so a wait of 120 seconds goes through the real loop
    // without taking that time.
    p.sleep = [this](double s) {
      std::lock_guard hold(lock);
      now += s;
    };
    return mounting::waitUntilSaved(p);
  }
};

class TrayDriveLiveTest : public ::testing::Test, public ScriptedSurroundings {
 protected:
  TrayDriveLiveTest() {
    app::DriveInfo info;
    info.id = kDriveId;
    info.name = "Work";
    // The row acts on this mount, which has the scripted eject services. The Drives below gets the
    // plain ones and serves the cases only for its window request.
    mount = new mounting::DriveMount(info, mounting::DriveServices(ejectServices()), &parent);
    drives = new mounting::Drives(mounting::DrivesServices(mounting::DriveServices(services())), &parent);
    TrayDriveServices s;
    s.socketPath = [this](const std::string& id) { return places.shared().drive_socket(id); };
    // An empty `saving` lets the press go on to the idle eject; a notice turns it into the
    // question with Wait. Each call is kept as one string, so a case can check socket, path and
    // share together.
    s.savingQuestion = [this](const std::string& socket, const std::string& path, const std::string& share) {
      std::lock_guard hold(lock);
      asked.push_back(socket + " " + path + " " + share);
      return saving;
    };
    s.waitForSave = [this](const std::string&) { return activity.wait(); };
    s.openFolder = [this](const std::string& path) { opened.push_back(path); };
    s.image = [](const std::string& id) { return QString::fromStdString("image://drivecolour/" + id); };
    live = new TrayDriveLive(mount, &safeguards, drives, &navigator, std::move(s), &parent);
    live->openWindow = [this] { ++windows; };
  }
  // Nothing the rows started is in flight when they go.
  ~TrayDriveLiveTest() override {
    // The service lambdas capture this fixture, so pool jobs must end before its members go. The
    // events come second because they deliver what those jobs posted to this thread.
    mounting::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
  }
  mounting::MountServices ejectServices() {
    mounting::MountServices s = services();
    s.writeProbe = [](const std::string&) { return mounting::WriteProbe{mounting::WriteProbe::Kind::ok, {}}; };
    s.holders = [this](const std::string&) {
      std::lock_guard hold(lock);
      return holders;
    };
    // Recording the socket is how the cases tell an eject that checked for idleness from one that
    // skipped the check.
    s.quietMoment = [this](const std::string& socket) {
      std::lock_guard hold(lock);
      quiet_asked.push_back(socket);
      return mounting::EjectQuiet::Quiet{mounting::EjectQuiet::Quiet::Kind::quiet, 0.1, 0, {}};
    };
    // Taking the path out of `listed` is what makes the drive read as not mounted afterwards;
    // status 0 alone would leave it in the mount list. The count goes up even if the path was not
    // listed.
    s.unmount = [this](const std::string& path, desktop::Bounded::LateEnding) {
      std::lock_guard hold(lock);
      ++unmounts;
      std::erase(listed, path);
      return std::optional<desktop::ProcessOutcome>(desktop::ProcessOutcome{0, ""});
    };
    s.lettingGo = [](const std::string&) { return false; };
    return s;
  }
  // Puts the drive in the mount list with a record of a soft mount, then waits, since the
  // refreshed state may arrive only through the event loop. It returns void because the ASSERT
  // macros need that.
  void mountedSoft() {
    list(true);
    ASSERT_FALSE(mounting::recordSoftMount(places, kDriveId, mountPoint()));
    mount->smb().refreshState();
    ASSERT_TRUE(spinUntil([&] { return mount->smb().mounted(); }));
  }
  // Returns once the press is settled, not once the drive is gone: with a save running or files
  // open the callback comes while the question is still pending, for an idle drive after the
  // unmount, and for a wrong door after the refusal.
  void press() {
    bool done = false;
    live->ejectThen([&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
  }
  // Builds the row's map afresh at each call, so it shows the mount as it is now. A key the map
  // lacks reads as an empty string.
  std::string field(const char* name) { return live->drive().value(name).toString().toStdString(); }
  int unmountCount() {
    std::lock_guard hold(lock);
    return unmounts;
  }

  QObject parent;
  spine::Safeguards safeguards;
  SettingsNavigator navigator;
  mounting::DriveMount* mount;
  mounting::Drives* drives;
  TrayDriveLive* live;
  ScriptedActivity activity;
  std::optional<mounting::SavingNotice> saving;
  // Starts as a present but empty list, meaning that the holders were looked up and there are
  // none; that is not the same as no value.
  std::optional<std::vector<mounting::OpenFileHolder>> holders = std::vector<mounting::OpenFileHolder>{};
  std::vector<std::string> asked, opened, quiet_asked;
  int unmounts = 0;
  int windows = 0;
};

TEST_F(TrayDriveLiveTest, TheRowFollowsTheMount) {
  EXPECT_EQ(field("state"), "notMounted");
  EXPECT_EQ(field("name"), "Work");
  EXPECT_EQ(field("image"), std::string("image://drivecolour/") + kDriveId);
  EXPECT_EQ(field("ghostDark"), "qrc:/pelk-tray/DriveUnmountedDark.svg");
  mountedSoft();
  EXPECT_EQ(field("state"), "mounted");
  EXPECT_EQ(field("line"), mount->smb().statusText().text);
  // The sentence is the same in both calls and only the second value differs: true makes a mounted
  // row read refused, false leaves it mounted.
  mount->smb().setFailure({"Not ejected: tail has files open.", true, false});
  EXPECT_EQ(field("state"), "refused");
  mount->smb().setFailure({"Not ejected: tail has files open.", false, false});
  EXPECT_EQ(field("state"), "mounted");
  // Work in progress on a mounted drive reads as ejecting, even with the failure above still set.
  mount->smb().setWorking(true);
  EXPECT_EQ(field("state"), "ejecting");
  mount->smb().setWorking(false);
  live->setProperty("workspace", "Acme");
  EXPECT_EQ(field("workspace"), "Acme");
}

TEST_F(TrayDriveLiveTest, OpenFinderSettingsAndMount) {
  live->openInFinder();
  EXPECT_TRUE(opened.empty()) << "nothing to open while not mounted";
  live->open();
  EXPECT_EQ(drives->windowRequest(), std::optional<std::string>(kDriveId));
  EXPECT_EQ(windows, 1);
  live->settings();
  EXPECT_EQ(navigator.driveTab(), DriveTab::general);
  EXPECT_EQ(navigator.asked(), std::optional<WindowAsk>(WindowAsk{WindowAsk::Drive{kDriveId, DriveTab::general}}));
  EXPECT_EQ(windows, 2);
  live->mount();
  ASSERT_TRUE(spinUntil([&] { return mount->smb().mounted(); }));
  EXPECT_EQ(log.matching("mount: tier 0, no prompt").size(), 1u);
  live->openInFinder();
  // Exactly one entry also shows that the first press, made before the mount, left nothing behind
  // to open later.
  EXPECT_EQ(opened, std::vector<std::string>{mountPoint()});
}

// A Mount press that fails leaves the row saying why, through every re-read of the mount, until
// a later press mounts the drive.
TEST_F(TrayDriveLiveTest, AFailedMountStaysOnTheRowUntilAMountWorks) {
  const std::string refused = "Failed to mount Windows share: Connection refused";
  mount_answer = failing(refused);
  live->mount();
  ASSERT_TRUE(spinUntil([&] { return mount->smb().failure().failure.has_value(); }));
  // Several re-reads, because a refresh that finds the drive not mounted must not wipe the reason
  // the press failed.
  for (int reread = 0; reread < 3; ++reread) {
    mount->smb().refreshState();
    EXPECT_EQ(field("state"), "notMounted");
    EXPECT_EQ(field("line"), "Mount failed: " + refused);
    EXPECT_TRUE(live->drive().value("failed").toBool());
  }
  mount_answer = mounted();
  live->mount();
  // Both conditions are needed: a drive that is mounted but still working reads as ejecting, so
  // checking the state on mounted() alone could come too early.
  ASSERT_TRUE(spinUntil([&] { return mount->smb().mounted() && !mount->smb().working(); }));
  EXPECT_EQ(field("state"), "mounted");
  EXPECT_EQ(field("line"), "Mounted");
  EXPECT_FALSE(live->drive().value("failed").toBool());
}

TEST_F(TrayDriveLiveTest, NothingOpenEjectsAtOnce) {
  mountedSoft();
  press();
  EXPECT_FALSE(safeguards.pending());
  EXPECT_EQ(log.matching("ejectIdleDrive: tier 0, no prompt").size(), 1u);
  EXPECT_FALSE(mount->smb().mounted());
  EXPECT_EQ(unmountCount(), 1);
  EXPECT_EQ(field("state"), "notMounted");
  // The idle check ran: the quiet moment was asked on the drive's socket.
  EXPECT_EQ(quiet_asked, std::vector<std::string>{places.shared().drive_socket(kDriveId)});
  EXPECT_EQ(asked, std::vector<std::string>{places.shared().drive_socket(kDriveId) + " " + mountPoint() + " Work"});
}

TEST_F(TrayDriveLiveTest, FilesOpenAskByNameWithNoVerb) {
  mountedSoft();
  holders = std::vector<mounting::OpenFileHolder>{{"gedit", "notes.txt", 4242, true}};
  press();
  ASSERT_TRUE(safeguards.pending());
  // Refers into the pending question, so it is read only before confirm() answers that question.
  const auto& q = safeguards.pending()->question;
  EXPECT_EQ(safeguards.pending()->action, Action::ejectWithFilesOpen);
  EXPECT_EQ(q.title, "Eject Work?");
  EXPECT_FALSE(q.verb);
  EXPECT_FALSE(q.alternate);
  // The expected cost comes from the same functions and the same holders, so this checks that the
  // row passes the holders on; it does not pin the wording.
  EXPECT_EQ(q.cost, spine::ejectCostLine("Work", mounting::ejectProbeOf(holders)));
  EXPECT_EQ(safeguards.property("confirmWords").toString(), "Eject Work?");
  EXPECT_EQ(unmountCount(), 0);
  // False takes the question's main answer; true takes its alternate, which is Wait when a save is
  // running.
  safeguards.confirm(false);
  ASSERT_TRUE(spinUntil([&] { return !mount->smb().working() && unmountCount() == 1; }));
}

TEST_F(TrayDriveLiveTest, ASaveRunningAsksEjectAnywayOrWait) {
  mountedSoft();
  saving = mounting::SavingNotice{"gedit is still saving notes.txt", "Saving since 10:42. Wait lets the save finish."};
  press();
  ASSERT_TRUE(safeguards.pending());
  const auto& q = safeguards.pending()->question;
  EXPECT_EQ(q.title, "gedit is still saving notes.txt");
  EXPECT_EQ(q.cost, "Saving since 10:42. Wait lets the save finish.");
  EXPECT_EQ(q.verb, std::optional<std::string>("Eject anyway"));
  ASSERT_TRUE(q.alternate);
  EXPECT_EQ(q.alternate->verb, "Wait");
  EXPECT_EQ(q.name, "");
  // Eject anyway skips the idle check.
  safeguards.confirm(false);
  ASSERT_TRUE(spinUntil([&] { return unmountCount() == 1 && !mount->smb().working(); }));
  EXPECT_TRUE(quiet_asked.empty());
  EXPECT_FALSE(mount->smb().mounted());
}

TEST_F(TrayDriveLiveTest, WaitEjectsWhenTheSaveEnds) {
  mountedSoft();
  saving = mounting::SavingNotice{"Still saving", "Saving since 10:42."};
  activity.saving_until = 3;
  press();
  safeguards.confirm(true);
  // Read straight after confirm(), before the event loop turns, so the answer itself must put the
  // mount to work and set the status.
  EXPECT_TRUE(mount->smb().working());
  EXPECT_EQ(mount->smb().status(), "Waiting for the save to finish");
  EXPECT_EQ(field("state"), "ejecting");
  ASSERT_TRUE(spinUntil([&] { return unmountCount() == 1 && !mount->smb().working(); }));
  EXPECT_FALSE(mount->smb().mounted());
  EXPECT_EQ(quiet_asked.size(), 1u) << "the eject after a wait checks the share is idle";
}

TEST_F(TrayDriveLiveTest, WaitGivesUpAfterTwoMinutesOrWhenTheDaemonIsSilent) {
  const struct {
    bool answers;
    std::string sentence;
    // Only a piece of the log line: the second case stops at the bracket and leaves the detail
    // after it open.
    std::string logged;
  } cases[] = {
      {true, "Still saving after 2 minutes, so Work was not ejected. Press Eject again to choose Eject anyway.",
       "Work: still saving after 120 s of Wait; not ejected"},
      {false, "PELK DRIVE couldn't tell whether the save finished, so Work was not ejected. Press Eject again.",
       "Work: Wait could not watch the save ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    mountedSoft();
    saving = mounting::SavingNotice{"Still saving", "Saving since 10:42."};
    {
      // The first case leaves the clock at 120 or more and many polls counted, so both start again
      // from zero. The block frees the lock before the press, since the wait's callbacks need it.
      std::lock_guard hold(activity.lock);
      activity.answers = c.answers;
      activity.now = 0;
      activity.polls = 0;
    }
    press();
    safeguards.confirm(true);
    ASSERT_TRUE(spinUntil([&] { return !mount->smb().working(); }));
    EXPECT_EQ(mount->smb().status(), c.sentence);
    EXPECT_EQ(mount->smb().failure().failure, c.sentence);
    EXPECT_TRUE(mount->smb().failure().whileMounted);
    EXPECT_EQ(field("state"), "refused");
    EXPECT_EQ(field("line"), c.sentence);
    EXPECT_TRUE(mount->smb().mounted());
    EXPECT_EQ(unmountCount(), 0);
    EXPECT_EQ(log.matching(c.logged).size(), 1u);
    std::lock_guard hold(activity.lock);
    if (!c.answers) {
      EXPECT_EQ(activity.polls, 1) << "a silent daemon ends the wait at once";
    } else {
      // At least 120 rather than exactly, because the loop's last sleep may carry the clock past
      // the limit.
      EXPECT_GE(activity.now, 120.0);
    }
  }
}

TEST_F(TrayDriveLiveTest, AWrongDoorRunsNothing) {
  mountedSoft();
  // Both doors end in the same refusal but log different reasons. Nothing is saving or open here,
  // so with its usual door each press would eject at once.
  const std::pair<Kind, const char*> doors[] = {{Kind::Restart, "ejectIdleDrive asked for a Restart outside its door; refused"},
                                                {Kind::ClearCache, "ejectIdleDrive cannot confirm ClearCache; refused"}};
  for (const auto& [door, logged] : doors) {
    live->door = door;
    press();
    EXPECT_EQ(safeguards.refusal(), spine::Safeguards::kWrongQuestion);
    EXPECT_EQ(log.matching(logged).size(), 1u) << logged;
    EXPECT_FALSE(safeguards.pending());
  }
  // Gives an eject that was queued in spite of the refusal its chance to run before the count is
  // read.
  QCoreApplication::processEvents();
  EXPECT_EQ(unmountCount(), 0);
  EXPECT_TRUE(mount->smb().mounted());
}

TEST_F(TrayDriveLiveTest, AForgedAnswerRunsNothing) {
  mountedSoft();
  saving = mounting::SavingNotice{"Still saving", "Saving since 10:42."};
  press();
  ASSERT_TRUE(safeguards.pending());
  // A copy, unlike the references in the cases above, so both of its closures stay callable
  // whatever happens to the pending question.
  const auto question = safeguards.pending()->question;
  const spine::SafeguardAnswer forged{Action::ejectWithFilesOpen, spine::Bits128{}, spine::Bits128{}};
  const std::string status = mount->smb().status();
  // Calls the closures directly instead of through confirm(), with an answer built by hand, so the
  // refusal has to come from the closures themselves.
  question.go(forged);
  question.alternate->go(forged);
  // Without draining the pool and the events, a count of zero might only mean that the unmount had
  // not run yet.
  mounting::backgroundPool().waitForDone();
  QCoreApplication::processEvents();
  EXPECT_FALSE(mount->smb().working());
  EXPECT_EQ(mount->smb().status(), status);
  EXPECT_EQ(unmountCount(), 0);
  EXPECT_TRUE(mount->smb().mounted());
}

}  // namespace
}  // namespace pelk::app::views
