// The canned service's answers word for word, its sample team and the drive's people derived from
// it, and what it leaves alone: the soon set it was given, a page's own confirmations, the drive
// it never shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/services/settings/testing/fixed_zone.h"
#include "app/services/settings/testing/fixture_settings_service.h"
#include "app/services/settings/testing/sample_team.h"
#include "platform/desktop/home_volume.h"

namespace pelk::app::views::testing {
namespace {

using account::testing::guiApp;
using account::testing::spinUntil;
using std::chrono::system_clock;

// Each test gets its own zone and service, so people made at first use in one test don't carry
// over to the next. The service has a fixed clock, which makes its times exact.
class FixtureService : public ::testing::Test {
 protected:
  // Answers come through the event loop, so the application is set up before a test body starts
  // waiting for one.
  void SetUp() override { guiApp(); }

  // Turns a callback request into a return value: start receives the callback and must hand it to
  // one service call, then the loop is spun until a value lands. The result is none when nothing
  // arrives within the limit, so callers assert on it before reading it.
  template <class T, class Start>
  std::optional<T> answerOf(Start start) {
    std::optional<T> got;
    // Copies the value out, because the reference is only good while the callback runs.
    start([&](const T& value) { got = value; });
    spinUntil([&] { return got.has_value(); }, 10000);
    return got;
  }

  // Declared before service, so the zone is in force before the service is built and is put back
  // after it is destroyed. Berlin is one hour ahead of UTC in December, which is how 14:05 UTC
  // becomes the 3:05 PM that the rename sentence names.
  FixedZone zone{"Europe/Berlin"};
  // 15:05 in Berlin.
  FixtureSettingsService service{{SettingsSoon::retire, SettingsSoon::billing},
                                 [] { return utcMoment("2026-12-29T14:05:00Z"); }};
};

// One fixed id serves all, since the sentences under test use nothing but the name.
PersonAccess named(std::string name) {
  PersonAccess p;
  p.id = "id_x";
  p.name = std::move(name);
  return p;
}

TeamMember member(std::string name) {
  TeamMember m;
  // The id is built before the name is moved from; the other order would read an emptied string.
  // "Jonah Reyes" gets the id "id_Jonah Reyes".
  m.id = "id_" + name;
  m.name = std::move(name);
  return m;
}

// Runs a table of requests against one service and checks for each the outcome's kind, its text,
// and that it came after the call had returned. To cover a new request, add a row with its full
// sentence.
TEST_F(FixtureService, EveryRequirementAnswersItsSentenceWordForWord) {
  using S = FixtureSettingsService;
  // Of these fields only the name reaches an answer.
  const DiskChoice field{"Field SSD", 0, false, true, std::nullopt, std::nullopt};
  struct Row {
    const char* what;
    std::function<void(S&, SettingsAnswer)> call;
    SettingsOutcome expected;
  };
  const auto done = SettingsOutcome::done;
  // Some rows capture field by reference, which works because it outlives the table. The three
  // limit rows take the three ways through limitBytes: 38 is multiplied, -5 becomes 0, and the
  // largest int64_t is held at 9,223,372,036,854,775,807 bytes, shown as 9.22 EB. Passing an end
  // date of 5 to changeAccess shows that it leaves the sentence alone.
  const std::vector<Row> rows = {
      {"setOpenAtLogin", [](S& s, SettingsAnswer a) { s.setOpenAtLogin(true, a); }, done("Saved on this device only.")},
      {"setNotification", [](S& s, SettingsAnswer a) { s.setNotification(NotificationKind::lowOnRoom, false, a); },
       done("Saved on this device only.")},
      {"setDefaultDisk", [&](S& s, SettingsAnswer a) { s.setDefaultDisk(field, a); },
       done("Drives you set up from now on keep their files on Field SSD. Drives already set up don\u2019t move.")},
      {"setAutomaticLimit", [](S& s, SettingsAnswer a) { s.setAutomaticLimit(38, a); },
       done("Saved. The limit is 38 GB.")},
      {"setAutomaticLimit below nothing", [](S& s, SettingsAnswer a) { s.setAutomaticLimit(-5, a); },
       done("Saved. The limit is 0 bytes.")},
      {"setAutomaticLimit past what bytes can count",
       [](S& s, SettingsAnswer a) { s.setAutomaticLimit(std::numeric_limits<int64_t>::max(), a); },
       done("Saved. The limit is 9.22 EB.")},
      {"checkMove", [&](S& s, SettingsAnswer a) { s.checkMove("d-1", field, a); },
       done("Ready. 38 GB will move. About 4 minutes.")},
      {"moveStore", [&](S& s, SettingsAnswer a) { s.moveStore("d-1", field, a); }, done("Moving to Field SSD.")},
      {"cancelMove", [](S& s, SettingsAnswer a) { s.cancelMove("d-1", a); }, SettingsOutcome::started("")},
      {"letGoOfAwayDisk", [](S& s, SettingsAnswer a) { s.letGoOfAwayDisk("d-1", a); },
       done("Let go of Field SSD. Files kept offline download again onto " + desktop::homeVolumeName() + ".")},
      {"answerAwayDisk", [](S& s, SettingsAnswer a) { s.answerAwayDisk("d-1", 1, a); },
       done("Still can\u2019t find Field SSD.")},
      {"setDriveLimit", [](S& s, SettingsAnswer a) { s.setDriveLimit("d-1", 20, a); },
       done("Saved on this device only.")},
      {"setMountWhen", [](S& s, SettingsAnswer a) { s.setMountWhen("d-1", mounting::Moment::startUp, true, a); },
       done("Saved on this device only.")},
      {"clearCache", [](S& s, SettingsAnswer a) { s.clearCache("d-1", a); },
       done("Cleared 38 GB. 2 files waiting to upload were left alone.")},
      {"removeKeptOffline", [](S& s, SettingsAnswer a) { s.removeKeptOffline("d-1", "Cuts", a); },
       done("Removed from this device. Everything stays on the drive.")},
      {"renameDrive", [](S& s, SettingsAnswer a) { s.renameDrive("d-1", "Reels", a); },
       done("Saved. Renamed by you, 3:05 PM.")},
      {"setColour", [](S& s, SettingsAnswer a) { s.setColour("d-1", "cobalt", a); }, done("Saved")},
      {"setWhoCanOpen only added", [](S& s, SettingsAnswer a) { s.setWhoCanOpen("d-1", WhoCanOpen::onlyAdded, a); },
       done("Saved. Only people I add.")},
      {"setWhoCanOpen everyone", [](S& s, SettingsAnswer a) { s.setWhoCanOpen("d-1", WhoCanOpen::everyone, a); },
       done("Saved. Everyone on the team.")},
      {"askManager", [](S& s, SettingsAnswer a) { s.askManager("d-1", a); }, done("Asked")},
      {"retireDrive", [](S& s, SettingsAnswer a) { s.retireDrive("d-1", a); }, done("Retired.")},
      {"bringBack", [](S& s, SettingsAnswer a) { s.bringBack("d-1", a); }, done("Promo Spots is back.")},
      {"changeAccess",
       [](S& s, SettingsAnswer a) { s.changeAccess(named("Lena Osei"), "d-1", DriveAccess::edit, std::nullopt, a); },
       done("Saved. Lena has Can edit.")},
      {"changeAccess to manage, a one-word name",
       [](S& s, SettingsAnswer a) { s.changeAccess(named("Cher"), "d-1", DriveAccess::manage, std::nullopt, a); },
       done("Saved. Cher has Can manage.")},
      {"changeAccess to view",
       [](S& s, SettingsAnswer a) { s.changeAccess(named("Theo Brandt"), "d-1", DriveAccess::view, 5, a); },
       done("Saved. Theo has Can view.")},
      {"addPeople, one",
       [](S& s, SettingsAnswer a) { s.addPeople({member("Jonah Reyes")}, "d-1", DriveAccess::view, std::nullopt, a); },
       done("Added. Jonah Reyes can open this drive.")},
      {"addPeople, three",
       [](S& s, SettingsAnswer a) {
         // Three people take the counting branch, so none of these names may appear in the answer.
         s.addPeople({member("A"), member("B"), member("C")}, "d-1", DriveAccess::edit, std::nullopt, a);
       },
       done("Added. 3 people can open this drive.")},
      {"setSuspended, suspending", [](S& s, SettingsAnswer a) { s.setSuspended("id_c", "Carl Dufresne", false, a); },
       done("Suspended Carl Dufresne.")},
      {"setSuspended, lifting", [](S& s, SettingsAnswer a) { s.setSuspended("id_c", "Carl Dufresne", true, a); },
       done("Carl Dufresne is back.")},
      {"removeFromDrive", [](S& s, SettingsAnswer a) { s.removeFromDrive(named("Lena Osei"), "d-1", a); },
       done("Removed.")},
      {"signOutThisDevice", [](S& s, SettingsAnswer a) { s.signOutThisDevice(a); },
       done("Signed out. Files already on this device stay.")},
      {"openAccountWeb", [](S& s, SettingsAnswer a) { s.openAccountWeb(a); },
       SettingsOutcome::notAvailableYet("Sign-in methods and the Recovery Kit arrive on the web in a later version.")},
      {"renameOrganization", [](S& s, SettingsAnswer a) { s.renameOrganization("Harbour Light", a); },
       done("Saved. The team is now Harbour Light.")},
      {"setMark", [](S& s, SettingsAnswer a) { s.setMark(a); }, done("Saved. Every app shows the new mark.")},
      {"setGuestDeviceLimit", [](S& s, SettingsAnswer a) { s.setGuestDeviceLimit(3, a); },
       done("Saved. A Guest may use 3 devices.")},
      {"setOrgDefaults", [](S& s, SettingsAnswer a) { s.setOrgDefaults(OrgDefaults{}, a); },
       done("Saved. New drives and devices start this way.")},
      {"setLinkPolicy", [](S& s, SettingsAnswer a) { s.setLinkPolicy(LinkPolicy{}, a); },
       done("Saved. New links follow it.")},
      {"openBilling", [](S& s, SettingsAnswer a) { s.openBilling(a); },
       SettingsOutcome::notAvailableYet("Billing arrives on the web in a later version. Nothing was charged or changed.")},
  };
  // The rows share one service and run in order, so this also relies on no request changing the
  // answer to a later one.
  for (const Row& row : rows) {
    // Adds the row's label to a failure message, as the checks below are the same lines for each
    // row.
    SCOPED_TRACE(row.what);
    bool answeredDuringCall = false;
    bool calling = true;
    std::optional<SettingsOutcome> got;
    row.call(service, [&](const SettingsOutcome& o) {
      // Records whether the request was still running when the answer came. An answer given inside
      // the call sees calling as true and fails the check below; a queued one sees false.
      answeredDuringCall = calling;
      got = o;
    });
    // Has to be cleared before the loop is spun, or a properly queued answer would be taken for an
    // immediate one.
    calling = false;
    // An assertion and not an expectation, since the lines below read got and an empty optional
    // must not be dereferenced.
    ASSERT_TRUE(spinUntil([&] { return got.has_value(); }, 10000));
    EXPECT_FALSE(answeredDuringCall);
    // Kind and text are compared apart, so a failure tells a wrong sentence from a wrong sort of
    // answer, such as started in place of done.
    EXPECT_EQ(got->kind(), row.expected.kind());
    EXPECT_EQ(got->text(), row.expected.text());
  }
}

TEST_F(FixtureService, TheSoonSetIsTheOneGivenAndPagesConfirmTheirOwnActions) {
  EXPECT_EQ(service.soon(), (std::set<SettingsSoon>{SettingsSoon::retire, SettingsSoon::billing}));
  // An empty set stays empty: the service adds no entries of its own.
  EXPECT_TRUE(FixtureSettingsService({}).soon().empty());
  EXPECT_FALSE(service.confirmsOwnActions());
  // No limit is kept for a drive, so the answer is none whatever the id.
  EXPECT_EQ(service.driveLimit("d-1"), std::nullopt);
}

TEST_F(FixtureService, ShowingADriveNeverRunsItsReport) {
  bool reported = false;
  // The lambda would set the flag if it were run at once or from the event loop; the wait below
  // covers the second case.
  service.mountThen("d-1", [&](const std::string&) { reported = true; });
  // An answer queued after it: had the report been queued, it would have come first.
  ASSERT_TRUE(answerOf<SettingsOutcome>([&](SettingsAnswer a) { service.setColour("d-1", "sky", a); }));
  EXPECT_FALSE(reported);
}

TEST_F(FixtureService, TheDrivesPeopleAreWhoReachItOtherThanThroughEveryoneSeenByTheAdmin) {
  // The drive id is arbitrary on purpose: the service ignores it and answers with the sample drive
  // as kViewer sees it.
  const auto state = answerOf<PeopleState>([&](auto loaded) { service.loadDrivePeople("any drive", loaded); });
  ASSERT_TRUE(state);
  // Gives null when the state holds something other than a loaded list, which the next check turns
  // into a clear failure. The pointer, and the drive reference taken from it, point into state and
  // are valid only while it lives.
  const auto* loaded = std::get_if<PeopleState::Loaded>(&state->value);
  ASSERT_NE(loaded, nullptr);
  const DrivePeople& drive = loaded->people;
  std::vector<std::string> listed;
  std::vector<std::string> me;
  // Names are gathered in list order, so the comparison below checks the order as well as who is
  // there.
  for (const PersonAccess& p : drive.people) {
    listed.push_back(p.name);
    if (p.isMe) me.push_back(p.name);
  }
  // The two who edit through everyone on the team are left out.
  EXPECT_EQ(listed, (std::vector<std::string>{"Ines Marlow", "Theo Brandt", "Lena Osei", "Carl Dufresne"}));
  // Exactly one person may be marked as the viewer; a second mark would make this list longer and
  // fail.
  EXPECT_EQ(me, (std::vector<std::string>{"Theo Brandt"}));
  EXPECT_EQ(drive.you.id, FixtureSettingsService::kViewer);
  EXPECT_EQ(drive.you.role, TeamRole::admin);
  EXPECT_EQ(drive.you.level, DriveAccess::manage);
  EXPECT_EQ(drive.whoCanOpen, WhoCanOpen::everyone);
  // Two Members; the third is suspended and the Guest is no Member.
  EXPECT_EQ(drive.teamMembers, 2);
}

// Calls sampleDrivePeople directly, because the service always passes kViewer. With Jonah as the
// viewer the list grows from four names to five: he appears in his place between Theo and Lena,
// while the other person who edits through everyone is still left out.
TEST_F(FixtureService, TheViewerBeingAnEveryoneEditorIsListedToo) {
  const std::vector<PersonAccess> people = service.people();
  const DrivePeople drive = sampleDrivePeople(people, "id_sample_jonah");
  std::vector<std::string> listed;
  for (const PersonAccess& p : drive.people) listed.push_back(p.name);
  EXPECT_EQ(listed,
            (std::vector<std::string>{"Ines Marlow", "Theo Brandt", "Jonah Reyes", "Lena Osei", "Carl Dufresne"}));
}

TEST_F(FixtureService, TheOrganizationIsACopyOfTheSample) {
  const auto state = answerOf<OrgState>([&](auto loaded) { service.loadOrganization(loaded); });
  ASSERT_TRUE(state);
  // A second set of dates on the same fixed moment has to produce an equal organization, so the
  // comparison covers the whole value without spelling out its fields.
  SampleDates sameClock([] { return utcMoment("2026-12-29T14:05:00Z"); });
  EXPECT_EQ(*state, (OrgState{OrgState::Loaded{sampleOrganization(sameClock)}}));
  // The log's times fall on the clock's day in the process's zone: 15:48 and 09:02 in Berlin.
  const auto& events = std::get<OrgState::Loaded>(state->value).settings.activity;
  // Checks that the log is there and has two entries before at() is used on it.
  ASSERT_TRUE(events && events->size() == 2);
  // The later event comes first. At 15:48 Berlin time it lies after the clock's own 15:05, so the
  // sample's times are fixed times of day and not offsets back from now.
  EXPECT_EQ(events->at(0).at, utcMoment("2026-12-29T14:48:00Z"));
  EXPECT_EQ(events->at(1).at, utcMoment("2026-12-29T08:02:00Z"));
}

// Guards against people whose dates straddle two days when the clock passes midnight while they
// are being made. It uses no fixture, so it sets the zone and the application itself.
TEST(FixtureSamplePeople, TheirTimesFallOnTheFirstAskedDayEvenPastMidnight) {
  FixedZone zone("Europe/Berlin");
  guiApp();
  // 23:59:30 on the 31st at the first look, past midnight at every later one.
  int looks = 0;
  // Counts its calls through looks, which is declared first and so outlives the service holding
  // this clock. In Berlin the first look is 23:59:30 on 31 December and the later ones are
  // 00:00:30 on 1 January, so a time based on a later look would show 2027-01-01.
  FixtureSettingsService service({}, [&] {
    return utcMoment(looks++ == 0 ? "2026-12-31T22:59:30Z" : "2026-12-31T23:00:30Z");
  });
  // A copy and not a reference: the last check compares it with what the service returns then, and
  // a reference would compare the list with itself.
  const std::vector<PersonAccess> people = service.people();
  // Stops the test here on a wrong count, as the checks below index up to people[5].
  ASSERT_EQ(people.size(), 6u);
  // Writes a moment as local date and time in the process's zone, so the day can be read straight
  // from the text. Someone with no opening time gives "none" and not a date from the epoch.
  auto local = [](std::optional<system_clock::time_point> at) {
    if (!at) return std::string("none");
    const std::time_t t = system_clock::to_time_t(*at);
    std::tm l{};
    localtime_r(&t, &l);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &l);
    return std::string(text);
  };
  std::vector<std::string> opened;
  for (const PersonAccess& p : people) opened.push_back(local(p.lastOpened));
  // All four times carry the date of the first look, though the clock had moved on to the next day
  // by the second.
  EXPECT_EQ(opened, (std::vector<std::string>{"2026-12-31 09:02", "2026-12-31 15:48", "2026-12-31 13:20", "none",
                                              "2026-12-31 14:05", "none"}));
  // The end is local midnight nine days after 31 December, so the date also has to carry over into
  // the new year.
  EXPECT_EQ(local(people[4].ends), "2027-01-09 00:00");
  EXPECT_EQ(people[4].linksMade, 3);
  EXPECT_TRUE(people[4].canMakeLinks);
  EXPECT_TRUE(people[5].suspended);
  EXPECT_EQ(people[4].source, PersonAccess::Source(PersonAccess::Added{"Ines Marlow"}));
  EXPECT_EQ(people[5].source, PersonAccess::Source(PersonAccess::Added{"Theo Brandt"}));
  // Made once: a later ask gives the same people.
  EXPECT_EQ(service.people(), people);
}

}  // namespace
}  // namespace pelk::app::views::testing
