// The team place's model and actions: the model's table over phases, names and drives; each action
// with the request it has the live team send at a recording link, the outcome it shows and the
// reload after it; a role text that names no role; and the person a drive page asks for.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/services/settings/live/places_team.h"

namespace pelk::app::views {
namespace {

using account::testing::guiApp;
using account::testing::spinUntil;
namespace GR = account::GatewayRetry;

// Loopback, as a test gateway must be; nothing listens there, since the link answers itself.
constexpr const char* kGateway = "http://127.0.0.1:9";

struct Sent {
  std::string method;
  std::string path;
  nlohmann::json body;
  bool operator==(const Sent&) const = default;
};

// A gateway that records each request and answers it at once: 200 with {} for a change, 404 for a
// read (so a reload ends without a page and logs nothing).
class RecordingLink {
 public:
  GR::Link link() {
    GR::Link link = GR::Link::live();
    link.attempt = [this](const GR::Request& r, const account::CancelToken&) -> GR::AttemptResult {
      {
        std::lock_guard g(lock_);
        sent_.push_back({r.method, r.url.substr(std::string(kGateway).size()),
                         r.body && !r.body->empty() ? nlohmann::json::parse(*r.body) : nlohmann::json()});
      }
      return GR::AttemptResult(GR::Answer{r.method == "GET" ? 404 : 200, "{}"});
    };
    return link;
  }
  std::vector<Sent> sent() {
    std::lock_guard g(lock_);
    return sent_;
  }
  void clear() {
    std::lock_guard g(lock_);
    sent_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<Sent> sent_;
};

class TeamPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    fresh();
  }

  // A live team that has loaded nothing, and nothing sent.
  void fresh() {
    live.reset();
    recording.clear();
    session.gateway = kGateway;
    session.orgID = "org_1";
    session.orgName = "Tidewater Studio";
    session.role = "owner";
    session.token = "token";
    LiveControlPieces p;
    p.link = recording.link();
    p.vault = [this] { return std::optional(session); };
    p.signedIn = [this] { return std::optional(session); };
    p.drives = [] { return std::vector<ListedDrive>{}; };
    live = std::make_unique<LiveTeam>(std::move(p), SignOutPieces{});
    changes = 0;
    QObject::connect(live.get(), &LiveTeam::changed, live.get(), [this] { ++changes; });
  }

  // Waits until the live team has told of `count` changes since it was made, and answers what
  // went. An action run through the live team tells of three: its outcome, and its reload's start
  // and end; a retry of two. A test ends only once every answer has come back.
  std::vector<Sent> sentBy(int count) {
    EXPECT_TRUE(spinUntil([&] { return changes >= count; }));
    return recording.sent();
  }

  static TeamMember ana() {
    TeamMember m;
    m.id = "id_ana";
    m.name = "Ana Lima";
    m.role = "admin";
    return m;
  }

  RecordingLink recording;
  account::SignedIn session;
  std::unique_ptr<LiveTeam> live;
  int changes = 0;
};

const Sent kReload{"GET", "/v1/orgs/org_1/people", nullptr};

TEST_F(TeamPlace, EachChangeSendsItsRequestAsATaskThenShowsItsOutcomeAndReloads) {
  struct Row {
    const char* what;
    std::function<void(TeamActions&)> act;
    Sent request;
    SettingsOutcome outcome;
  };
  const std::string person = "/v1/orgs/org_1/people/id_ana";
  const std::vector<Row> rows = {
      {"role Admin, in capitals", [](TeamActions& a) { a.setRole(ana(), "Admin"); },
       {"PATCH", person, {{"role", "admin"}}}, SettingsOutcome::done("Saved. Ana Lima is an Admin now.")},
      {"role guest", [](TeamActions& a) { a.setRole(ana(), "GUEST"); }, {"PATCH", person, {{"role", "guest"}}},
       SettingsOutcome::done("Saved. Ana Lima is a Guest now.")},
      {"role member", [](TeamActions& a) { a.setRole(ana(), "member"); }, {"PATCH", person, {{"role", "member"}}},
       SettingsOutcome::done("Saved. Ana Lima is a Member now.")},
      {"links on", [](TeamActions& a) { a.setLinks(ana(), true); }, {"PATCH", person, {{"can_make_links", true}}},
       SettingsOutcome::done("Saved. Ana can make share links.")},
      {"links off", [](TeamActions& a) { a.setLinks(ana(), false); }, {"PATCH", person, {{"can_make_links", false}}},
       SettingsOutcome::done("Saved. Ana can\u2019t make share links.")},
      {"suspend on suspends", [](TeamActions& a) { a.suspend(ana(), true); },
       {"POST", person + "/suspend", nullptr},
       SettingsOutcome::done("Suspended Ana Lima. Ana can\u2019t open anything on the team until you undo it.")},
      {"suspend off lifts", [](TeamActions& a) { a.suspend(ana(), false); },
       {"POST", person + "/unsuspend", nullptr},
       SettingsOutcome::done("Ana Lima is back. Ana opens every drive Ana had before.")},
      {"remove", [](TeamActions& a) { a.remove(ana()); },
       {"POST", "/v1/orgs/org_1/members/id_ana/revoke", nlohmann::json::object()},
       SettingsOutcome::done("Removed Ana Lima from the team. Ana\u2019s devices are signed out of it.")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fresh();
    TeamActions act = teamActions(*live, {});
    row.act(act);
    // A task: nothing has gone yet when the action returns (a removal has closed the details).
    EXPECT_TRUE(recording.sent().empty());
    const std::vector<Sent> sent = sentBy(changes + 3);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], row.request);
    EXPECT_EQ(sent[1], kReload);
    EXPECT_EQ(live->team().outcome, row.outcome);
  }
}

TEST_F(TeamPlace, ARoleTextThatNamesNoRoleSendsNothingAndSaysNobodysRoleChanged) {
  for (const char* text : {"admin ", "Administrator", "", "owner\n", "boss"}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    fresh();
    setMemberRole(*live, ana(), text);
    // Only the reload goes: an Admin is never made a Member by a text nobody meant.
    EXPECT_EQ(sentBy(3), std::vector<Sent>{kReload});
    EXPECT_EQ(live->team().outcome, SettingsOutcome::failed("Nobody\u2019s role changed."));
  }
}

TEST_F(TeamPlace, SelectingOpensAMemberAndClearsTheOutcomeWhileRemovingClosesThemFirst) {
  TeamActions act = teamActions(*live, {});
  act.setLinks(ana(), true);
  sentBy(3);
  ASSERT_TRUE(live->team().outcome);

  act.select(std::string("id_ana"));
  EXPECT_EQ(live->team().selected, "id_ana");
  EXPECT_EQ(live->team().outcome, std::nullopt);

  act.remove(ana());
  // Closed before the task runs.
  EXPECT_EQ(live->team().selected, std::nullopt);
  // The selection and the closing, then the removal's three.
  const std::vector<Sent> sent = sentBy(3 + 2 + 3);
  EXPECT_TRUE(live->team().outcome.has_value());
  EXPECT_EQ(live->team().selected, std::nullopt);
  // Neither selection sent anything: the two actions and their reloads only.
  EXPECT_EQ(sent.size(), 4u);

  act.select(std::nullopt);
  EXPECT_EQ(live->team().outcome, std::nullopt);
}

TEST_F(TeamPlace, RetryReloadsAloneAndKeepsTheLastOutcome) {
  TeamActions act = teamActions(*live, {});
  act.suspend(ana(), true);
  sentBy(3);
  const auto outcome = live->team().outcome;
  ASSERT_TRUE(outcome);
  recording.clear();
  act.retry();
  EXPECT_TRUE(recording.sent().empty());
  EXPECT_EQ(sentBy(3 + 2), std::vector<Sent>{kReload});
  EXPECT_EQ(live->team().outcome, outcome);
}

TEST_F(TeamPlace, TheWindowsActionsGoToTheWindowAndAskingToRemoveDoesNothing) {
  std::vector<std::string> ran;
  TeamWindow window;
  window.invite = [&] { ran.push_back("invite"); };
  window.transfer = [&] { ran.push_back("transfer"); };
  window.openDrive = [&](const std::string& drive, DriveTab tab) {
    ran.push_back("open " + drive + (tab == DriveTab::access ? " at access" : " elsewhere"));
  };
  TeamActions act = teamActions(*live, window);
  const TeamPeopleModel before = live->team();
  act.invite();
  act.driveAccess(TeamDrive{"d-1", "Studio", std::nullopt, "cobalt", true});
  act.transfer();
  act.askRemove(ana());
  act.askRemove(std::nullopt);
  EXPECT_EQ(ran, (std::vector<std::string>{"invite", "open d-1 at access", "transfer"}));
  // Nothing queued reaches the gateway or the model.
  QCoreApplication::processEvents();
  EXPECT_TRUE(recording.sent().empty());
  EXPECT_EQ(live->team(), before);
  // A window that gave none of its actions leaves them doing nothing.
  TeamActions bare = teamActions(*live, {});
  bare.invite();
  bare.transfer();
  bare.driveAccess(TeamDrive{});
}

TEST(TeamModel, NamesThePhaseAndTheDrivesAsThePageDrawsThem) {
  TeamPeopleModel loaded;
  loaded.phase = SharePhase::ready;
  loaded.org = "Harbour Light";
  loaded.viewer = "admin";
  TeamMember bo;
  bo.id = "id_bo";
  bo.name = "Bo Berg";
  loaded.members = {bo};
  loaded.selected = "id_bo";
  loaded.confirmRemove = "id_bo";
  loaded.outcome = SettingsOutcome::done("Saved.");

  struct Row {
    const char* what;
    SharePhase phase;
    std::string sentence;
    std::string org;
    std::optional<std::string> session;
    bool online;
    SharePhase shownPhase;
    std::string shownOrg;
  };
  const std::vector<Row> rows = {
      {"loaded, online", SharePhase::ready, "", "Harbour Light", "Tidewater", true, SharePhase::ready, "Harbour Light"},
      {"loaded, offline", SharePhase::ready, "", "Harbour Light", "Tidewater", false, SharePhase::offline,
       "Harbour Light"},
      {"failed, offline", SharePhase::failed, "Who is on it couldn\u2019t be read.", "Harbour Light", std::nullopt, false,
       SharePhase::failed, "Harbour Light"},
      {"refused, offline", SharePhase::denied, "Not yours.", "Harbour Light", std::nullopt, false, SharePhase::denied,
       "Harbour Light"},
      {"loading, offline", SharePhase::loading, "", "Harbour Light", std::nullopt, false, SharePhase::loading,
       "Harbour Light"},
      {"unavailable, offline", SharePhase::unavailable, "", "Harbour Light", std::nullopt, false,
       SharePhase::unavailable, "Harbour Light"},
      {"offline, online again", SharePhase::offline, "", "Harbour Light", std::nullopt, true, SharePhase::offline,
       "Harbour Light"},
      {"the placeholder, signed in", SharePhase::loading, "", kPlaceholderOrg, "Tidewater", true, SharePhase::loading,
       "Tidewater"},
      {"no name, signed in", SharePhase::ready, "", "", "Tidewater", true, SharePhase::ready, "Tidewater"},
      {"the placeholder, signed out", SharePhase::failed, "Sign in to see your team.", kPlaceholderOrg, std::nullopt,
       true, SharePhase::failed, "your team"},
      {"no name, signed out", SharePhase::loading, "", "", std::nullopt, false, SharePhase::loading, "your team"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TeamPeopleModel team = loaded;
    team.phase = row.phase;
    team.sentence = row.sentence;
    team.org = row.org;
    const TeamPeopleModel shown = teamModel(team, row.session, row.online, {});
    TeamPeopleModel expected = team;
    expected.phase = row.shownPhase;
    expected.org = row.shownOrg;
    // The rest, the failure's sentence included, as the live team has it.
    EXPECT_EQ(shown, expected);
  }
}

TEST(TeamModel, TheDrivesAreTheMountsInOrderInTheirStoredColours) {
  TeamPeopleModel team;
  team.drives = {TeamDrive{"d-2", "Reels", std::nullopt, "pitch", false},
                 TeamDrive{"d-gone", "Gone", std::nullopt, "pitch", false}};
  const std::vector<TeamMount> mounts = {
      {"d-1", "Studio", "cobalt"}, {"d-2", "Reels", "Burnt-Copper"}, {"d-3", "Old", "mauve"}};
  const TeamPeopleModel shown = teamModel(team, std::nullopt, true, mounts);
  EXPECT_EQ(shown.drives, (std::vector<TeamDrive>{
                              // Not in the loaded team: everyone opens it.
                              {"d-1", "Studio", "image://drivecolour/cobalt", "cobalt", true},
                              {"d-2", "Reels", "image://drivecolour/burntcopper", "Burnt-Copper", false},
                              // Not a palette colour: the fixed grey, and no picture.
                              {"d-3", "Old", std::nullopt, "pitch", true},
                          }));
}

TEST(OpenPerson, AsksForThePersonOnThePeopleTab) {
  SettingsNavigator navigator;
  navigator.setTeam(TeamTab::plan);
  int changes = 0;
  navigator.watch([&] { ++changes; });
  openPerson(&navigator, "id_ana");
  EXPECT_EQ(navigator.team(), TeamTab::people);
  EXPECT_EQ(navigator.person(), "id_ana");
  EXPECT_EQ(navigator.asked(), (WindowAsk{WindowAsk::Person{"id_ana"}}));
  EXPECT_GT(changes, 0);
  openPerson(nullptr, "id_ana");
}

}  // namespace
}  // namespace pelk::app::views
