// The Access tab over a service whose answers the test hands out in any order: a reload older than
// the newest one shown is dropped, a failed reload keeps the list, and a change whose answer comes
// after the tab moved to another drive only ends its busy state; the drive and the viewer read from
// the place's live object are the ones it holds.
#include "app/views/people/drive_access_controller.h"

#include <gtest/gtest.h>

#include "app/account/testing/qt_loop.h"
#include "app/views/people/testing/fresh_values_live.h"
#include "app/views/people/testing/recording_people_asking.h"
#include "app/services/settings/testing/recording_settings_service.h"

namespace pelk::app::views {
namespace {

using testing::RecordingPeopleAsking;

// Keeps every people load and level change until the test answers it.
class HeldService : public testing::RecordingSettingsService {
 public:
  std::vector<std::pair<std::string, std::function<void(const PeopleState&)>>> loads;
  std::vector<std::pair<std::string, SettingsAnswer>> changes;
  void loadDrivePeople(const std::string& drive, std::function<void(const PeopleState&)> loaded) override {
    loads.emplace_back(drive, std::move(loaded));
  }
  void changeAccess(const PersonAccess&, const std::string& drive, DriveAccess, std::optional<SettingsDate>,
                    SettingsAnswer a) override {
    changes.emplace_back(drive, std::move(a));
  }
};

PersonAccess person(std::string id, std::optional<DriveAccess> level) {
  PersonAccess p;
  p.id = id;
  p.name = id;
  p.role = TeamRole::guest;
  p.access = level;
  p.source = PersonAccess::Added{"you"};
  p.grantID = "g-" + id;
  p.grantLevel = level;
  return p;
}

PeopleState page(std::vector<PersonAccess> people) {
  DrivePeople d;
  d.you.role = TeamRole::owner;
  d.you.level = DriveAccess::manage;
  d.people = std::move(people);
  return PeopleState{PeopleState::Loaded{d}};
}

class HeldTab : public ::testing::Test {
 protected:
  void SetUp() override {
    account::testing::guiApp();
    DriveSettings drive;
    drive.id = "d1";
    drive.name = "Studio";
    drive.myAccess = DriveAccess::manage;
    SettingsContext context;
    context.role = TeamRole::owner;
    context.online = context.signedIn = true;
    tab.setService(&service);
    tab.setFacts(drive, context);
    tab.setAsking(asking);
    tab.setDriveID("d1");
    // The tab begins on the next turn.
    ASSERT_TRUE(account::testing::spinUntil([&] { return service.loads.size() == 1; }));
    service.loads[0].second(page({person("gus", DriveAccess::view)}));
  }
  std::optional<DriveAccess> levelOf(const std::string& id) const {
    const auto* loaded = std::get_if<PeopleState::Loaded>(&tab.people().value);
    if (!loaded) return std::nullopt;
    for (const PersonAccess& p : loaded->people.people) {
      if (p.id == id) return p.access;
    }
    return std::nullopt;
  }
  // Starts a reload the way the composer's "Try again" does.
  void reload() {
    tab.openComposer();
    ASSERT_TRUE(tab.composer());
    tab.composer()->reloadTeam();
  }

  HeldService service;
  std::shared_ptr<RecordingPeopleAsking> asking = std::make_shared<RecordingPeopleAsking>();
  DriveAccessController tab;
};

TEST_F(HeldTab, AReloadOlderThanTheOneShownIsDropped) {
  reload();
  reload();
  ASSERT_EQ(service.loads.size(), 3u);
  service.loads[2].second(page({person("gus", std::nullopt)}));  // the newer: Gus removed
  service.loads[1].second(page({person("gus", DriveAccess::view)}));
  EXPECT_EQ(levelOf("gus"), std::nullopt);
  ASSERT_TRUE(std::holds_alternative<PeopleState::Loaded>(tab.people().value));
}

TEST_F(HeldTab, AFailedReloadKeepsTheListOnScreen) {
  reload();
  service.loads[1].second(PeopleState{PeopleState::Failed{"No."}});
  EXPECT_EQ(levelOf("gus"), DriveAccess::view);
  EXPECT_EQ(tab.view().value("phase"), "loaded");
}

TEST_F(HeldTab, AConflictAfterTheTabMovedToAnotherDriveOpensNoCardThere) {
  tab.pickLevel("gus", "edit");
  tab.saveChange();
  asking->answer(ConfirmAnswer::verb);
  ASSERT_EQ(service.changes.size(), 1u);
  EXPECT_TRUE(tab.busy());
  tab.setDriveID("d2");
  ASSERT_TRUE(account::testing::spinUntil([&] { return service.loads.size() == 2; }));
  EXPECT_EQ(service.loads[1].first, "d2");
  service.loads[1].second(page({person("gus", DriveAccess::view)}));
  service.changes[0].second(SettingsOutcome::conflict("Someone changed this."));
  EXPECT_FALSE(tab.busy());
  EXPECT_EQ(asking->dismissed, 1);
  EXPECT_FALSE(tab.change());
  EXPECT_FALSE(tab.outcome());
  EXPECT_EQ(service.loads.size(), 2u);  // no reload of the drive it was sent for
}

TEST_F(HeldTab, AnOfflineSaveOffersTryAgainWhichSendsWithoutAsking) {
  tab.pickLevel("gus", "edit");
  tab.saveChange();
  asking->answer(ConfirmAnswer::verb);
  service.changes[0].second(SettingsOutcome::offline("Offline."));
  EXPECT_TRUE(tab.retryOffered());
  EXPECT_TRUE(tab.change());  // the card stays with the same proposal
  EXPECT_EQ(service.loads.size(), 1u);
  tab.runRetry();
  EXPECT_EQ(asking->asked.size(), 1u);
  EXPECT_EQ(asking->busy.size(), 1u);
  ASSERT_EQ(service.changes.size(), 2u);
  service.changes[1].second(SettingsOutcome::done("Saved."));
  EXPECT_FALSE(tab.change());
  EXPECT_EQ(service.loads.size(), 2u);
}

TEST_F(HeldTab, OpeningTheComposerClearsTheCardAndTheOutcome) {
  tab.pickLevel("gus", "edit");
  ASSERT_TRUE(tab.change());
  tab.remove("nobody");
  tab.openComposer();
  EXPECT_FALSE(tab.change());
  EXPECT_FALSE(tab.outcome());
  EXPECT_TRUE(tab.adding());
  tab.pickLevel("gus", "view");  // a level pick closes the composer
  EXPECT_FALSE(tab.adding());
  EXPECT_TRUE(tab.change());
}

// The place makes its values afresh at each read; the tab reads them as they were made, whatever
// became of the variant that carried them.
TEST(LiveTab, TheDriveAndTheViewerAreReadFromThePlacesLiveValues) {
  account::testing::guiApp();
  testing::FreshValuesLive live;
  live.drive.id = "01hzx3q9m8bcdefghjkmnpqrsw";
  live.drive.name = "Studio of the long winter reels";
  live.drive.myAccess = DriveAccess::manage;
  live.context.role = TeamRole::owner;
  live.context.online = live.context.signedIn = true;
  live.context.myName = "Ana of the northern office";
  HeldService service;
  DriveAccessController tab;
  tab.setService(&service);
  tab.setAsking(std::make_shared<RecordingPeopleAsking>());
  tab.setLive(&live);
  tab.setDriveID(QString::fromStdString(live.drive.id));
  for (int read = 0; read < 3; ++read) {
    const QVariantMap view = tab.view();
    EXPECT_EQ(view["driveName"].toString(), QStringLiteral("Studio of the long winter reels"));
    EXPECT_EQ(view["role"].toString(), QStringLiteral("owner"));
    EXPECT_TRUE(view["signedIn"].toBool());
  }
}

}  // namespace
}  // namespace pelk::app::views
