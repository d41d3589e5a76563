// The first run's controller over a real account model whose gateway never answers (the test puts
// it in each state as the model itself would): the screen each state shows, where a sign-in leads
// (approved after a wait, storage after founding or a direct sign-in), the storage screen's watch
// of the disks (also for an account already signed in when the first run shows), the disk
// chosen for new drives as the defaults keep it, and the all-set screen's drives with their live
// mounts over a drive list from a scripted daemon.
#include "app/views/firstrun/first_run_live.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/account/account_model.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/session_for.h"
#include "app/models/default_disk.h"
#include "app/models/testing/manual_waits.h"
#include "app/spine/daemon/testing/held_requester.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/soft_record.h"
#include "app/spine/mounting/testing/daemon_replies.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/own_drive_id.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "platform/desktop/defaults.h"
#include "testing/log_capture.h"

namespace pelk::app::views::firstrun {
namespace {

using account::AccountState;
using account::testing::spinUntil;
using K = FRDisk::Kind;

class FirstRunLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    rig.link.holdAt("gw.test");
    model = rig.make("https://gw.test");
    defaults = std::make_unique<desktop::Defaults>(dir.filePath("defaults.json").toStdString());
    FirstRunPieces p;
    p.account = model.get();
    p.defaults = defaults.get();
    p.finish = [this](const QString& exit) { exits.push_back(exit.toStdString()); };
    p.scan = scanner();
    p.home = "/home/u";
    p.waits = waits.factory();
    live = std::make_unique<FirstRunLive>(std::move(p));
  }
  // A scan runs on a thread of its own that may outlast the case: it holds its own copies.
  std::function<std::vector<FRDisk>()> scanner() {
    return [disks = disks, scans = scans] {
      ++*scans;
      return disks;
    };
  }
  void signIn(const std::string& role = "member") {
    model->setState(AccountState{AccountState::Session{account::testing::sessionFor("https://gw.test", "tok", role)}});
  }
  // The screen now, when it is the case C (kept until the next call).
  template <class C>
  const C* shown() {
    last = live->screen();
    return std::get_if<C>(&last.value);
  }
  FRScreen last;

  QTemporaryDir dir;
  models::testing::ManualWaits waits;
  account::testing::ModelRig rig;
  std::unique_ptr<account::AccountModel> model;
  std::unique_ptr<desktop::Defaults> defaults;
  std::unique_ptr<FirstRunLive> live;
  std::vector<std::string> exits;
  std::vector<FRDisk> disks = {
      {"/", "Computer", K::thisDevice, 300'000'000'000, 1'000'000'000'000, std::nullopt},
      {"/media/u/Ext", "Ext", K::external, 1'500'000'000'000, 2'000'000'000'000, std::nullopt},
  };
  std::shared_ptr<std::atomic<int>> scans = std::make_shared<std::atomic<int>>(0);
};

TEST_F(FirstRunLiveTest, EachAccountStateShowsItsScreen) {
  EXPECT_TRUE(shown<FRScreen::Door>());
  model->setState(AccountState{AccountState::SigningIn{}});
  ASSERT_TRUE(shown<FRScreen::Browser>());
  EXPECT_EQ(shown<FRScreen::Browser>()->offline, std::nullopt);
  model->setState(AccountState{AccountState::Waiting{"dev", {{"org-acme", "Acme", "member"}}, "7K2Q9D"}});
  ASSERT_TRUE(shown<FRScreen::Waiting>());
  EXPECT_EQ(shown<FRScreen::Waiting>()->waiting.code, "7K2Q9D");
  model->setState(AccountState{AccountState::Registering{"dev"}});
  ASSERT_TRUE(shown<FRScreen::Who>());
  EXPECT_EQ(shown<FRScreen::Who>()->kind, std::nullopt);
  model->setDraft(account::RegistrationDraft{"ana@example.test", account::OrgKind::business, "Nord", false});
  ASSERT_TRUE(shown<FRScreen::Who>());
  EXPECT_EQ(shown<FRScreen::Who>()->kind, account::OrgKind::business);
  // Naming: a name the local rule refuses shows its sentence; a tab inside is a character refused.
  model->setDraft(account::RegistrationDraft{"ana@example.test", account::OrgKind::business, "No\trd", true});
  ASSERT_TRUE(shown<FRScreen::Name>());
  EXPECT_EQ(shown<FRScreen::Name>()->name.refusal, "A name can't hold line breaks, tabs or invisible characters.");
  EXPECT_TRUE(live->founding());
}

// The name card's refusal follows the typing, and the gateway's refusal wins over a name the local
// rule lets through until the model clears it.
TEST_F(FirstRunLiveTest, TheNameCardSaysWhyANameIsRefused) {
  using R = account::RegistrationCopy::NameRefusal;
  const std::string length = "A name can be at most 64 characters.";
  const std::string characters = "A name can't hold line breaks, tabs or invisible characters.";
  const std::string blank = "A name needs at least one letter, number or symbol you can see.";
  const std::string unknown = "PELK couldn't take that name. Try a different one.";
  // A flag is two scalars: 31 of them and three letters make 65.
  std::string flags;
  for (int i = 0; i < 31; ++i) flags += "\U0001F1F3\U0001F1F4";
  const struct {
    const char* name;
    std::string typed;
    std::optional<R> gateway;
    std::optional<std::string> refusal;
  } cases[] = {
      {"64 scalars pass", std::string(64, 'a'), std::nullopt, std::nullopt},
      {"65 scalars", std::string(65, 'a'), std::nullopt, length},
      {"65 scalars, most of them in pairs", flags + "abc", std::nullopt, length},
      {"a tab inside", "Studio\tNord", std::nullopt, characters},
      {"tabs at the ends are trimmed", "\tStudio Nord\t", std::nullopt, std::nullopt},
      {"spaces only", "    ", std::nullopt, blank},
      {"the gateway refused a name that passes here", "Studio Nord", R::unknown, unknown},
      {"the gateway's refusal over the local one", "    ", R::length, length},
  };
  model->setState(AccountState{AccountState::Registering{"dev"}});
  for (const auto& c : cases) {
    model->setNameRefused(c.gateway);
    model->setDraft(account::RegistrationDraft{"ana@example.test", account::OrgKind::business, c.typed, true});
    const auto* name = shown<FRScreen::Name>();
    ASSERT_TRUE(name) << c.name;
    EXPECT_EQ(name->name.refusal, c.refusal) << c.name;
  }
  model->setNameRefused(std::nullopt);
  ASSERT_TRUE(shown<FRScreen::Name>());
  EXPECT_EQ(shown<FRScreen::Name>()->name.refusal, blank) << "cleared, the local rule speaks again";
}

// The guest's end in English and local time, whatever the person's language.
TEST(GuestUntilTest, WritesTheMonthDayAndTwelveHourTime) {
  const char* was = std::getenv("TZ");
  const std::optional<std::string> kept = was ? std::optional<std::string>(was) : std::nullopt;
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // 2027-03-05 13:05 UTC is 14:05 in Berlin.
  const int64_t at = 1804251900000;
  EXPECT_EQ(guestUntilText(at), "Mar 5 at 2:05 PM");
  const QVariantMap guest = joinedVariant(FRJoined{FRJoined::Guest{"Footage", at}});
  EXPECT_EQ(guest.value("case").toString(), "guest");
  EXPECT_EQ(guest.value("until").toString(), "Mar 5 at 2:05 PM");
  if (kept) setenv("TZ", kept->c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(FirstRunLiveTest, ASignInAfterAWaitIsApprovedAndCarryOnLeadsToStorage) {
  model->setState(AccountState{AccountState::Waiting{"dev", {{"org-acme", "Acme", "member"}}, "7K2Q9D"}});
  signIn();
  EXPECT_EQ(live->after(), FirstRunLive::After::approved);
  ASSERT_TRUE(shown<FRScreen::Approved>());
  EXPECT_EQ(*scans, 0) << "no scan before the storage screen";
  live->carryOn();
  ASSERT_TRUE(shown<FRScreen::Storage>());
  ASSERT_TRUE(spinUntil([&] { return live->disks().has_value(); }));
  EXPECT_EQ(live->picked(), "/") << "the home folder's disk is the default";
  EXPECT_TRUE(exits.empty());
}

TEST_F(FirstRunLiveTest, FoundingLeadsToStorageAndKeepsTheName) {
  model->setState(AccountState{AccountState::Registering{"dev"}});
  signIn("owner");
  EXPECT_EQ(live->after(), FirstRunLive::After::storage);
  EXPECT_TRUE(live->founded().has_value());
  EXPECT_TRUE(live->founding());
  ASSERT_TRUE(shown<FRScreen::Storage>());
}

// Shown to an account already signed in, the storage screen's disks are measured all the same,
// so its key can come on.
TEST_F(FirstRunLiveTest, AlreadySignedInTheStorageScreenIsWatched) {
  signIn();  // from signed out: after becomes storage
  FirstRunPieces p;
  p.account = model.get();
  p.defaults = defaults.get();
  p.scan = scanner();
  p.home = "/home/u";
  FirstRunLive already(std::move(p));
  EXPECT_EQ(already.after(), FirstRunLive::After::none);
  ASSERT_TRUE(spinUntil([&] { return already.disks().has_value(); }));
  const FRStorage storage = already.storageState();
  ASSERT_TRUE(storage.selectedDisk());
  EXPECT_EQ(storage.selectedDisk()->free, 300'000'000'000u);
}

// A scan that finds what the last one found changes nothing the screens draw; a disk plugged in
// replaces the list, and a pick still usable in it stays.
TEST_F(FirstRunLiveTest, AScanReplacesTheDisksOnlyWhenTheyDiffer) {
  auto plugged = std::make_shared<std::atomic<bool>>(false);
  auto passes = std::make_shared<std::atomic<int>>(0);
  std::vector<FRDisk> more = disks;
  more.push_back({"/media/u/Zed", "Zed", K::external, 900'000'000'000, 1'000'000'000'000, std::nullopt});
  FirstRunPieces p;
  p.account = model.get();
  p.defaults = defaults.get();
  p.home = "/home/u";
  models::testing::ManualWaits own;  // the fixture's controller waits on its own
  p.waits = own.factory();
  p.scan = [plugged, passes, one = disks, two = more] {
    ++*passes;
    return plugged->load() ? two : one;
  };
  signIn();
  FirstRunLive watched(std::move(p));
  ASSERT_TRUE(spinUntil([&] { return watched.disks().has_value(); }));
  watched.pick("/media/u/Ext");
  int changes = 0;
  QObject::connect(&watched, &FirstRunLive::changed, [&] { ++changes; });
  // The next pass comes 5 s after the last was stored, while the storage screen is up.
  const auto nextPass = [&] {
    const int before = passes->load();
    if (!spinUntil([&] { return !own.running().empty(); })) return false;
    EXPECT_EQ(own.running(), std::vector{std::chrono::milliseconds(5000)});
    own.advance(std::chrono::milliseconds(4999));
    EXPECT_EQ(passes->load(), before) << "not before the 5 s are up";
    own.advance(std::chrono::milliseconds(1));
    return spinUntil([&] { return passes->load() == before + 1; });
  };
  ASSERT_TRUE(nextPass());
  ASSERT_TRUE(nextPass());
  EXPECT_EQ(changes, 0) << "the same disks again";

  plugged->store(true);
  ASSERT_TRUE(nextPass());
  ASSERT_TRUE(spinUntil([&] { return watched.disks() && watched.disks()->size() == 3; }));
  EXPECT_EQ(changes, 1) << "the disk plugged in";
  EXPECT_EQ(watched.picked(), "/media/u/Ext") << "a usable pick stays";
}

TEST_F(FirstRunLiveTest, UsingADiskRecordsItForTheDrivesWithNothingHere) {
  signIn("owner");
  ASSERT_TRUE(spinUntil([&] { return live->disks().has_value(); }));
  live->pick("/media/u/Ext");
  {
    pelk::testing::StderrCapture log;
    live->useDisk();
    EXPECT_EQ(log.count("first run: drives keep their files on Ext"), 1u) << log.text();
  }
  EXPECT_EQ(models::loadDefaultDisk(*defaults), (models::DefaultDisk{"/media/u/Ext", "Ext"}));
  EXPECT_EQ(live->after(), FirstRunLive::After::allSet);
  ASSERT_TRUE(shown<FRScreen::AllSet>());
  EXPECT_EQ(shown<FRScreen::AllSet>()->allSet.disk, "Ext");
  EXPECT_TRUE(shown<FRScreen::AllSet>()->allSet.canMake);
  live->carryOn();
  EXPECT_EQ(exits, std::vector<std::string>{"done"});
}

TEST_F(FirstRunLiveTest, UsingTheCacheRootsDiskClearsTheDefault) {
  models::saveDefaultDisk(std::string("/media/u/Ext"), std::string("Ext"), {}, *defaults);
  signIn();
  ASSERT_TRUE(spinUntil([&] { return live->disks().has_value(); }));
  live->pick("/");
  {
    pelk::testing::StderrCapture log;
    live->useDisk();
    EXPECT_EQ(log.count("drives keep their files on"), 0u) << "nothing moves: " << log.text();
  }
  EXPECT_EQ(models::loadDefaultDisk(*defaults), std::nullopt);
  live->showAround();
  live->makeDrive();
  EXPECT_EQ(exits, (std::vector<std::string>{"tour", "makeDrive"}));
}

using mounting::testing::ownDriveId;

class FirstRunAllSetOverDrives : public FirstRunLiveTest, public mounting::testing::ScriptedSurroundings {
 protected:
  void SetUp() override {
    FirstRunLiveTest::SetUp();
    setShares({{photos, "Photos"}, {atelier, "Atelier"}});
    fleet.set(DaemonOp::drives, mounting::testing::drivesReply({{photos, "Photos"}, {atelier, "Atelier"}}));
    fleet.set(DaemonOp::reach, mounting::testing::reachReply({}));
    fleet.set(DaemonOp::refusals, mounting::testing::refusalsReply({}));
    fleet.set(DaemonOp::driveKeys, mounting::testing::waitingReply({}));
    mounting::DriveServices d(services());
    d.defaults = defaults.get();
    d.clientOn = [](const std::string&) -> std::shared_ptr<const DaemonRequesting> { return nullptr; };
    mounting::DrivesServices s(std::move(d));
    s.client = &fleet;
    s.group = places.shared().group();
    notifiers.emplace(centre, *defaults, mounting::Notifiers::Clocks{[this] { return clock->nowNanos(); }, [] { return int64_t{0}; }});
    s.notifiers = &*notifiers;
    s.handDown = [] {};
    drives.emplace(std::move(s));
    FirstRunPieces p;
    p.account = model.get();
    p.drives = &*drives;
    p.defaults = defaults.get();
    p.scan = scanner();
    p.home = "/home/u";
    p.waits = waits.factory();
    live = std::make_unique<FirstRunLive>(std::move(p));
  }
  void TearDown() override {
    live.reset();
    drives.reset();
    notifiers.reset();
    mounting::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
    std::error_code ignored;
    std::filesystem::remove_all(mountRoot() + "/" + atelier, ignored);
  }

  mounting::testing::RecordingCentre centre;
  std::optional<mounting::Notifiers> notifiers;  // over the defaults the base's SetUp makes
  app::testing::HeldRequester fleet;
  std::optional<mounting::Drives> drives;
  const std::string photos = "01hzx3q9k7abcdefghjkmnpqrt";
  const std::string atelier = ownDriveId();
};

// The card binds to the listed mounts: each drive comes with its name, its stored colour and its
// own mount, which reports a mount that ends after the screen was read.
TEST_F(FirstRunAllSetOverDrives, TheAllSetScreenListsEachDriveWithItsLiveMount) {
  ASSERT_TRUE(mounting::testing::pollAndSettle(*drives, *clock));
  ASSERT_EQ(drives->mounts().size(), 2u);
  ASSERT_TRUE(defaults->set("driveColour." + atelier, std::string("ember")));
  signIn("owner");
  ASSERT_TRUE(spinUntil([&] { return live->disks().has_value(); }));
  live->useDisk();
  const QVariantMap screen = live->property("screen").toMap();
  ASSERT_EQ(screen.value("kind").toString(), "allSet");
  const QVariantList shownDrives = screen.value("value").toMap().value("drives").toList();
  ASSERT_EQ(shownDrives.size(), 2);
  const QVariantMap first = shownDrives[0].toMap(), second = shownDrives[1].toMap();
  EXPECT_EQ(first.value("name").toString(), "Photos");
  EXPECT_EQ(first.value("colour").toString(), "pitch") << "a drive with no stored colour";
  EXPECT_EQ(second.value("name").toString(), "Atelier");
  EXPECT_EQ(second.value("colour").toString(), "ember");
  QObject* mount = second.value("mount").value<QObject*>();
  ASSERT_EQ(mount, &drives->mounts()[1]->smb());
  EXPECT_FALSE(mount->property("mounted").toBool());

  // Atelier mounts after the screen was read: the mount the card holds says so.
  const std::string root = mountRoot() + "/" + atelier;
  std::filesystem::create_directories(root);
  {
    std::lock_guard hold(lock);
    listed.push_back(root);
  }
  ASSERT_FALSE(mounting::recordSoftMount(places, atelier, root));
  drives->mounts()[1]->smb().refreshState();
  EXPECT_TRUE(spinUntil([&] { return mount->property("mounted").toBool(); }));
}

}  // namespace
}  // namespace pelk::app::views::firstrun
