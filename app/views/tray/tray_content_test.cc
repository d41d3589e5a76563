// The tray's content over real models. Over a drive list of scripted daemon answers: the
// unreachable drive's alert, the recent folders read from their file and
// chosen inside the mounted drive, a recent folder opened (shown, remembered first, read again), a
// refused one changing nothing, the Recovery Kit's key entry closing back to typing with the
// drives asked again, and the activity rows' actions. At the gateway stand-in: this computer
// signed out through the devices model at its tier-0 door, the account page instead when this
// computer is not in the list, and nothing while signed out. The activity feed's one clear of the
// copies of saves that never landed, over the board the transfers model read.
#include "app/views/tray/tray_content.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>

#include "app/account/signed_in.h"
#include "app/account/testing/scripted_requester.h"
#include "app/account/testing/at_standin.h"
#include "app/account/testing/model_rig.h"
#include "app/spine/mounting/soft_record.h"
#include "app/spine/mounting/testing/daemon_replies.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/own_drive_id.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using mounting::testing::spinUntil;

const std::string kOther = "01hzx3q9k7abcdefghjkmnpqrt";

using mounting::testing::ownDriveId;

// A file manager that is never on the bus: every hand-off falls back to opening a folder, which
// the test records.
struct RecordedFiles {
  std::shared_ptr<std::vector<std::string>> opened = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<const desktop::FileManager> files() const {
    return std::make_shared<const desktop::FileManager>(QDBusConnection(QStringLiteral("no bus")),
                                                        [opened = opened](const std::string& p) { opened->push_back(p); });
  }
};

class TrayContentOverDrives : public ::testing::Test, public mounting::testing::ScriptedSurroundings {
 protected:
  TrayContentOverDrives() {
    setShares({{work, "Work"}, {kOther, "Design"}});
    fleet.set(DaemonOp::drives, mounting::testing::drivesReply({{work, "Work"}, {kOther, "Design"}}));
    fleet.set(DaemonOp::reach, mounting::testing::reachReply({}));
    fleet.set(DaemonOp::refusals, mounting::testing::refusalsReply({}));
    fleet.set(DaemonOp::driveKeys, mounting::testing::waitingReply({}));
    drives.emplace(drivesServices());
    TrayContentModels models;
    models.drives = &*drives;
    models.navigator = &navigator;
    TrayContentServices services;
    services.openWindow = [this] { ++windows; };
    services.retry = [this](const models::Transfer& t) { retried.push_back(t.path); };
    services.files = recorded.files();
    services.recentsFile = places.recentPlaces();
    services.now = [this] { return now; };
    services.recoverModel = [] { return std::make_unique<models::RecoverModel>(); };
    content.emplace(models, std::move(services));
  }
  ~TrayContentOverDrives() override {
    content.reset();
    drives.reset();
    mounting::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  mounting::DrivesServices drivesServices() {
    mounting::DriveServices d(services());
    d.defaults = &defaults;
    d.clientOn = [](const std::string&) -> std::shared_ptr<const DaemonRequesting> { return nullptr; };
    mounting::DrivesServices s(std::move(d));
    s.client = &fleet;
    s.group = places.shared().group();
    s.notifiers = &notifiers;
    s.handDown = [] {};
    return s;
  }
  void poll() { ASSERT_TRUE(mounting::testing::pollAndSettle(*drives, *clock)); }
  // The first drive mounted at its mount point, a real folder for the places inside it.
  void mountWork() {
    poll();
    ASSERT_EQ(drives->mounts().size(), 2u);
    std::filesystem::create_directories(root);
    {
      std::lock_guard hold(lock);
      listed.push_back(root);
    }
    ASSERT_FALSE(mounting::recordSoftMount(places, work, root));
    drives->mounts()[0]->smb().refreshState();
    ASSERT_TRUE(spinUntil([&] { return drives->mounts()[0]->smb().mounted(); }));
  }
  std::string folder(const std::string& name) {
    const std::string path = root + "/" + name;
    std::filesystem::create_directories(path);
    return path;
  }
  std::vector<std::string> recentPaths() {
    std::vector<std::string> out;
    for (const RecentPlace& p : content->recentFolders()) out.push_back(p.path);
    return out;
  }

  desktop::Defaults defaults{home.path() + "/defaults.json"};
  mounting::testing::RecordingCentre centre;
  mounting::Notifiers notifiers{centre, defaults, {[this] { return clock->nowNanos(); }, [] { return int64_t{0}; }}};
  testing::HeldRequester fleet;
  std::optional<mounting::Drives> drives;
  SettingsNavigator navigator;
  RecordedFiles recorded;
  std::optional<TrayContent> content;
  const std::string work = ownDriveId();
  const std::string root = mountRoot() + "/" + work;
  double now = 800'000'000;
  int windows = 0;
  std::vector<std::string> retried;
};

TEST_F(TrayContentOverDrives, TheUnreachableDrivesLineIsTheAlert) {
  fleet.set(DaemonOp::reach, mounting::testing::reachReply({{"Work", 2, 0}, {"Design", 3, 0}}));
  poll();
  ASSERT_EQ(drives->mounts().size(), 2u);
  const auto second = drives->mounts()[1]->reach();
  ASSERT_TRUE(second && second->state == Reach::State::unreachable);
  EXPECT_EQ(content->reachAlert(), second->line());
  EXPECT_EQ(content->driveRows().size(), 2);
}

TEST_F(TrayContentOverDrives, RecentFoldersComeFromTheFileInsideTheMountedDrive) {
  mountWork();
  EXPECT_FALSE(content->recentSection()) << "nothing read before the first appearance";
  const std::string file = places.recentPlaces();
  // Oldest first into the file, so the newest (e) leads; a file, a place outside every drive and
  // one on the unmounted drive are passed over.
  for (const char* name : {"a", "b", "c", "d", "e"}) ASSERT_FALSE(RecentPlace::remember(folder(name), true, file, now++));
  std::filesystem::create_directories(home.path() + "/elsewhere");
  ASSERT_FALSE(RecentPlace::remember(home.path() + "/elsewhere", true, file, now++));
  content->appear();
  EXPECT_TRUE(content->recentSection());
  EXPECT_EQ(recentPaths(), (std::vector<std::string>{root + "/e", root + "/d", root + "/c", root + "/b"}));
  // The rows settle in after the two drive rows.
  const QVariantList rows = content->recentRowsList();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].toMap().value("index").toInt(), 2);
  EXPECT_EQ(rows[3].toMap().value("index").toInt(), 5);
}

// Opening the tray reads the suite's mounts once for all its drives, not once per drive, and each
// drive's row follows that reading: a drive mounted meanwhile shows mounted, the other not.
TEST_F(TrayContentOverDrives, OpeningReadsTheMountTableOnceForEveryDrive) {
  poll();
  ASSERT_EQ(drives->mounts().size(), 2u);
  std::filesystem::create_directories(root);
  ASSERT_FALSE(mounting::recordSoftMount(places, work, root));
  {
    std::lock_guard hold(lock);
    listed.push_back(root);
    suite_asked = 0;
  }
  content->appear();
  // What the opening started off the GUI thread (the found mount's sidebar row among it) counts too.
  mounting::backgroundPool().waitForDone();
  QCoreApplication::processEvents();
  {
    std::lock_guard hold(lock);
    EXPECT_EQ(suite_asked, 1);
  }
  EXPECT_TRUE(drives->mounts()[0]->smb().mounted());
  EXPECT_FALSE(drives->mounts()[1]->smb().mounted());
  content->disappear();
}

TEST_F(TrayContentOverDrives, AnOpenedFolderIsShownRememberedFirstAndReadAgain) {
  mountWork();
  const std::string file = places.recentPlaces();
  ASSERT_FALSE(RecentPlace::remember(folder("old"), true, file, now++));
  ASSERT_FALSE(RecentPlace::remember(folder("new"), true, file, now++));
  content->appear();
  ASSERT_EQ(recentPaths(), (std::vector<std::string>{root + "/new", root + "/old"}));

  content->openRecent(QString::fromStdString(root + "/old"));
  EXPECT_EQ(*recorded.opened, std::vector<std::string>{root + "/old"});
  EXPECT_EQ(recentPaths(), (std::vector<std::string>{root + "/old", root + "/new"}));

  // A place that left the drive is refused: nothing shown, remembered or read again.
  std::filesystem::remove(root + "/new");
  content->openRecent(QString::fromStdString(root + "/new"));
  EXPECT_EQ(recorded.opened->size(), 1u);
  EXPECT_EQ(RecentPlace::load(file).front().path, root + "/old");
  // A drive's root itself is not offered as a place to reveal.
  content->openRecent(QString::fromStdString(root));
  EXPECT_EQ(recorded.opened->size(), 1u);
}

TEST_F(TrayContentOverDrives, NoFolderAmongThePlacesLeavesTheHeaderAlone) {
  mountWork();
  ASSERT_TRUE(platform::replace_file(root + "/notes.txt", "x").ok());
  ASSERT_FALSE(RecentPlace::remember(root + "/notes.txt", false, places.recentPlaces(), now));
  content->appear();
  EXPECT_TRUE(content->recentSection());
  EXPECT_TRUE(content->recentFolders().empty());
}

TEST_F(TrayContentOverDrives, ClosingTheKeyEntryReturnsToTypingAndAsksForTheDrives) {
  poll();
  content->openRecovery();
  EXPECT_EQ(content->recoveryAlert(), RecoveryAlert::entry);
  auto* recover = qobject_cast<models::RecoverModel*>(content->recover());
  ASSERT_TRUE(recover);
  recover->finish(Err(models::RecoverAttemptError{DaemonError{DaemonError::notConnected}}));
  ASSERT_NE(recover->phase(), models::RecoverModel::Phase::Typing);
  const size_t asked = fleet.asked(DaemonOp::drives);
  content->closeRecovery();
  EXPECT_EQ(recover->phase(), models::RecoverModel::Phase::Typing);
  EXPECT_EQ(content->recoveryAlert(), RecoveryAlert::none);
  EXPECT_TRUE(spinUntil([&] { return fleet.asked(DaemonOp::drives) > asked; }));
  // The same key model comes back the next time.
  content->openRecovery();
  EXPECT_EQ(content->recover(), recover);
}

TEST_F(TrayContentOverDrives, ActivityActions) {
  models::Transfer stopped;
  stopped.drive = "Work";
  stopped.fileID = 7;
  stopped.path = "/Plans/a.pdf";
  models::Transfer kept = stopped;
  const std::string copy = home.path() + "/recovery/123-a-0.part";
  std::filesystem::create_directories(home.path() + "/recovery");
  ASSERT_TRUE(platform::replace_file(copy, "saved").ok());
  kept.landing = LandingLine{"Work", 7, 5, 5, LandingLine::State::kept, "a.pdf", copy};
  models::Transfer full = stopped;
  full.landing = LandingLine{"Work", 7, 5, 0, LandingLine::State::full, "a.pdf", copy};

  content->act(stopped, models::Transfer::Action::tryAgain);
  EXPECT_EQ(retried, std::vector<std::string>{"/Plans/a.pdf"});
  content->act(kept, models::Transfer::Action::showCopy);
  EXPECT_EQ(*recorded.opened, std::vector<std::string>{home.path() + "/recovery"});
  content->act(stopped, models::Transfer::Action::showCopy);
  content->act(full, models::Transfer::Action::showCopy);
  EXPECT_EQ(recorded.opened->size(), 1u) << "no kept copy, nothing shown";
  EXPECT_EQ(windows, 0);

  content->act(full, models::Transfer::Action::freeUpSpace);
  EXPECT_EQ(navigator.section(), SettingsSection::storage);
  EXPECT_EQ(navigator.asked(), (WindowAsk{WindowAsk::Settings{SettingsSection::storage}}));
  EXPECT_EQ(windows, 1);
}

// The feed clears the copies the transfers model last listed from the board: only those of saves
// that never landed, and only for a choice it knows.
TEST(TrayActivityFeedClear, TheChoiceActsOnTheNeverLandedCopiesListed) {
  struct Case {
    QString choice;
    bool moved, removed;
  };
  const Case cases[] = {{QStringLiteral("keepBeside"), true, false},
                        {QStringLiteral("discard"), false, true},
                        {QStringLiteral("showCopy"), false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice.toStdString());
    mounting::testing::guiApp();
    pelk::testing::TempDir dir{"feed-clear"};
    const std::string recovery = dir.join("recovery");
    std::string board;
    for (const char* stem : {"1-a-0", "1-b-0", "1-g-0"}) {
      dir.write(std::string("recovery/") + stem + ".part", "copy");
      dir.write(std::string("recovery/") + stem + ".txt", "kept for you: x\n");
    }
    board += "Work\t0\t4\t4\tunlanded\ta.txt\t" + recovery + "/1-a-0.part\n";
    board += "Work\t9\t4\t4\tunlanded\tb.txt\t" + recovery + "/1-b-0.part\n";
    board += "Work\t8\t4\t4\tkept\tg.txt\t" + recovery + "/1-g-0.part\n";
    dir.write("landings", board);
    account::testing::ScriptedRequester daemonAway;  // not connected: the board's rows alone
    models::Transfers model(&daemonAway, dir.join("landings"));
    TrayActivityFeed feed(&model, nullptr, {});
    QFuture<void> polled = model.start();
    ASSERT_TRUE(spinUntil([&] { return polled.isFinished() && model.rows().size() == 3; }));

    feed.clearNeverLanded(c.choice);
    for (const char* stem : {"1-a-0", "1-b-0"}) {
      const std::string copy = recovery + "/" + stem + ".part";
      EXPECT_EQ(std::filesystem::exists(copy), !c.moved && !c.removed) << stem;
      EXPECT_EQ(std::filesystem::exists(recovery + "/kept/" + stem + ".part"), c.moved) << stem;
      EXPECT_EQ(std::filesystem::exists(recovery + "/kept/" + stem + ".txt"), c.moved) << stem;
    }
    EXPECT_TRUE(std::filesystem::exists(recovery + "/1-g-0.part")) << "a copy whose file left the drive is the person's";
  }
}

// ---- At the gateway stand-in ----

class TrayContentAtStandin : public account::testing::AtStandin<TrayContentAtStandin> {
 public:
  static constexpr const char* kFolder = "tray-content";
  static void populate() {}

 protected:
  void setUpCase() override {
    static int made = 0;
    const std::string n = std::to_string(++made);
    ana = "id_ana_" + n;
    gateway->add_person({ana, "ana" + n + "@example.test", std::string("Ana"), {}, {}, {}, std::string("ws_ana")});
    org = "org-tray-" + n;
    gateway->add_org(org, "Studio");
    gateway->add_member(org, ana, "owner");
    standin::AppDevice d;
    d.identity_id = ana;
    d.name = "Ana's computer";
    d.public_key = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    d.signing_key = "AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    d.approved_in = {org};
    d.created_at = "2026-01-01T00:00:00Z";
    thisMac = gateway->add_device(d);
    token = gateway->open_session(thisMac, org);

    account = rig.make(gateway->base());
    devices = std::make_unique<DevicesModel>(DevicesServices{rig.vault, account::GatewayRetry::Link::live(),
                                                             spine::AgentManager{"/bin/true", {}, ""}});
    devices->onLeft = [this](const std::string& sentence) { account->signedOutFromYourMacs(sentence); };
    TrayContentModels models;
    models.account = account.get();
    models.devices = devices.get();
    models.safeguards = &safeguards;
    models.navigator = &navigator;
    TrayContentServices services;
    services.openWindow = [this] { ++windows; };
    content = std::make_unique<TrayContent>(models, std::move(services));
  }
  void TearDown() override {
    content.reset();
    devices.reset();
    account.reset();
  }
  void signIn(const std::string& deviceID) {
    account::SignedIn r;
    r.gateway = gateway->base();
    r.identityID = ana;
    r.email = "ana@example.test";
    r.deviceID = deviceID;
    r.orgID = org;
    r.orgName = "Studio";
    r.role = "owner";
    r.token = token;
    r.sessionID = "session";
    r.expiresAt = std::chrono::system_clock::now() + std::chrono::hours(24 * 30);
    ASSERT_TRUE(r.save(rig.vault).ok());
    account->setState(account::AccountState{account::AccountState::Session{r}});
    devices->refresh();
    ASSERT_TRUE(spinUntil([&] { return !devices->working() && !devices->devices().empty(); }));
  }
  size_t signOutsSent() { return gateway->requests("devices/{id}/sign-out").size(); }

  account::testing::ModelRig rig;
  std::unique_ptr<account::AccountModel> account;
  std::unique_ptr<DevicesModel> devices;
  spine::Safeguards safeguards;
  SettingsNavigator navigator;
  std::unique_ptr<TrayContent> content;
  std::string ana, org, thisMac, token;
  int windows = 0;
};

TEST_F(TrayContentAtStandin, SigningThisComputerOutGoesThroughItsDeviceAtTierZero) {
  signIn(thisMac);
  ASSERT_TRUE(content->canSignOut());
  desktop::testing::LogCapture log;
  content->signOut();
  ASSERT_TRUE(spinUntil([&] { return account->phase() == account::AccountModel::Phase::SignedOut; }));
  EXPECT_TRUE(!log.matching("signOutThisMac: tier 0, no prompt").empty());
  EXPECT_EQ(signOutsSent(), 1u);
  EXPECT_TRUE(log.matching("forged").empty());
  EXPECT_NE(account->note(), "");
  EXPECT_EQ(windows, 0);
  EXPECT_FALSE(content->canSignOut());
}

TEST_F(TrayContentAtStandin, ThisComputerMissingFromTheListOpensTheAccountPage) {
  signIn("dev_not_listed");
  const int shown = account->showAccount();
  desktop::testing::LogCapture log;
  content->signOut();
  QCoreApplication::processEvents();
  EXPECT_EQ(account->showAccount(), shown + 1);
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(signOutsSent(), 0u);
  EXPECT_TRUE(log.matching("tier 0").empty());
  EXPECT_EQ(account->phase(), account::AccountModel::Phase::SignedIn);
}

// The gateway refuses the session without a reason and answers again, twice: the tray's ended
// sign-in follows each time, told by an alerts change, and the person stays signed in. Each read
// is waited to its end: a good read goes on to the profile, and that answer, landing after the
// next round's refusal, would end the refusal before the test looks.
TEST_F(TrayContentAtStandin, AnEndedSessionComesAndGoesWithTheGatewaysAnswers) {
  signIn(thisMac);
  ASSERT_FALSE(content->sessionEnded());
  int told = 0;
  QObject::connect(content.get(), &TrayContent::alertsChanged, [&] { ++told; });
  // Shared, so a read that ends after a failed assertion has somewhere to count.
  auto reads = std::make_shared<int>(0);
  account->hooks().readFinished = [reads](account::AccountHooks::Read read) {
    *reads += read == account::AccountHooks::Read::organisations;
  };
  auto readOrgs = [&] {
    const int before = *reads;
    account->refreshOrgs();
    return spinUntil([&] { return *reads > before; });
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    gateway->set_fault("orgs", standin::Fault{standin::Fault::Kind::Status, -1, "", "{}", 401});
    const int before = told;
    ASSERT_TRUE(readOrgs());
    EXPECT_TRUE(content->sessionEnded());
    EXPECT_GT(told, before);
    gateway->clear_faults();
    const int ended = told;
    ASSERT_TRUE(readOrgs());
    EXPECT_FALSE(content->sessionEnded());
    EXPECT_GT(told, ended);
  }
  EXPECT_EQ(account->phase(), account::AccountModel::Phase::SignedIn);
}

TEST_F(TrayContentAtStandin, NotSignedInThereIsNoSignOut) {
  EXPECT_FALSE(content->canSignOut());
  content->signOut();
  QCoreApplication::processEvents();
  EXPECT_EQ(windows, 0);
  EXPECT_EQ(account->showAccount(), 0);
}

TEST_F(TrayContentAtStandin, SignInFromARowStartsTheBrowserAndOpensTheWindow) {
  models::Transfer ended;
  ended.drive = "Work";
  ended.sessionEnded = true;
  content->act(ended, models::Transfer::Action::signIn);
  EXPECT_EQ(account->phase(), account::AccountModel::Phase::SigningIn);
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(spinUntil([&] {
    std::lock_guard g(rig.pagesLock);
    return !rig.pages.empty();
  }));
}

// The banner follows the offer model: it shows, notifies and names the offer while one is found, asks
// for the what's-new sheet and the window, and goes with the offer.
TEST(TrayContentUpdate, TheBannerFollowsTheOfferAndOpensTheSheet) {
  mounting::testing::guiApp();
  updates::UpdateOfferModel offer;
  int windows = 0;
  TrayContentModels models;
  models.offer = &offer;
  TrayContentServices services;
  services.openWindow = [&windows] { ++windows; };
  TrayContent content(models, std::move(services));
  int notified = 0;
  QObject::connect(&content, &TrayContent::updateChanged, [&notified] { ++notified; });
  EXPECT_FALSE(content.updateOffered());
  EXPECT_EQ(content.updateSurface()["kind"].toString(), "none");
  offer.found(updates::UpdateOffer::make("1.5", std::string("<p>Faster saves. Quieter.</p>")), false, {});
  EXPECT_TRUE(content.updateOffered());
  EXPECT_GE(notified, 1);
  EXPECT_EQ(content.updateSurface()["title"].toString(), "PELK DRIVE 1.5 is here");
  EXPECT_EQ(content.updateSurface()["detail"].toString(), "Faster saves");
  content.showWhatsNew();
  EXPECT_TRUE(offer.sheetOpen());
  EXPECT_EQ(offer.sheetMap()["kind"].toString(), "available");
  EXPECT_EQ(windows, 1);
  notified = 0;
  offer.finish(false);
  EXPECT_FALSE(content.updateOffered());
  EXPECT_GE(notified, 1);
  EXPECT_TRUE(offer.sheetMap().isEmpty());
}

}  // namespace
}  // namespace pelk::app::views
