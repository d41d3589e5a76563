// A drive's people and the team against the gateway stand-in, with Ana (the owner of a fresh
// "Team" each case) signed in: each request as the gateway receives it, each answer as the page
// reads it, loads that answer out of order, a role change through a fresh sign-in, the guest
// device limit and the organization, and this device's sign-out.
#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <future>
#include <mutex>

#include "app/account/testing/at_standin.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/team_at_standin.h"
#include "app/services/settings/people/people_bodies.h"
#include "app/services/settings/live/live_settings_people.h"
#include "app/services/settings/live/live_settings_team.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::views {
namespace {

using account::testing::spinUntil;
using nlohmann::json;
using std::chrono::seconds;
namespace GR = account::GatewayRetry;

// A live link two hand-offs can steer: while `down` every attempt fails unsent as offline, each
// wait moving a clock of its own by its seconds (so an outage passes the cap at once); and the
// first attempt whose URL holds `holdAt` is sent and its answer kept until release().
class SteeredLink {
 public:
  // Atomic because a test sets it while an attempt may be reading it on another thread. An attempt
  // refused this way never reaches urls_.
  std::atomic<bool> down{false};

  // Arms one hold, so it must come before the load it is meant to catch. An empty `part` holds
  // nothing.
  void holdFirst(std::string part) {
    std::lock_guard g(lock_);
    holdAt_ = std::move(part);
  }
  bool holding() const { return holding_.load(); }
  // Once per link: a second set_value on the same promise throws. A case that holds an attempt has
  // to come here, or that attempt waits for good.
  void release() { released_.set_value(); }
  std::vector<std::string> urls() {
    std::lock_guard g(lock_);
    return urls_;
  }

  // Starts from the live link and replaces its attempt, clock and wait. The closures keep `this`,
  // so the SteeredLink must outlive whatever uses the link.
  GR::Link link() {
    GR::Link link = GR::Link::live();
    link.attempt = [this](const GR::Request& r, const account::CancelToken& cancel) -> GR::AttemptResult {
      if (down) {
        return Err(GR::AttemptError(GR::Failed{GR::TransportError{GR::kNotConnectedToInternet, "offline"}, false}));
      }
      bool hold = false;
      {
        // The lock covers only the record and the match. Held through the send or the wait below,
        // it would block urls() and the second load that the out-of-order cases start meanwhile.
        // Clearing holdAt_ lets that second load's request to the same URL pass.
        std::lock_guard g(lock_);
        urls_.push_back(r.url);
        if (!holdAt_.empty() && r.url.find(holdAt_) != std::string::npos) {
          hold = true;
          holdAt_.clear();
        }
      }
      // Sent before holding_ is set, so once a test sees holding() the gateway has already
      // answered, and what the test changes next cannot be in the kept answer.
      GR::AttemptResult answer = GR::liveAttempt(r, cancel);
      if (hold) {
        holding_ = true;
        released.wait();
      }
      return answer;
    };
    link.now = [this] { return clock_.load(); };
    // Returns at once, having moved the clock by the seconds asked for, so retries take no real
    // time. False tells the caller that it was cancelled.
    link.wait = [this](double s, const account::CancelToken& cancel) {
      clock_.fetch_add(s);
      return !cancel.cancelled();
    };
    return link;
  }

 private:
  std::mutex lock_;
  std::string holdAt_;
  std::vector<std::string> urls_;
  std::atomic<bool> holding_{false};
  std::promise<void> released_;
  // Declared after released_, which must exist before its future can be taken.
  std::shared_future<void> released = released_.get_future().share();
  std::atomic<double> clock_{0};
};

// Each case gets its own team with Ana as owner, Bo, Gus as a Guest, and one drive, "Studio". The
// objects under test are made on first use from pieces() and read the fields below through
// closures, so a case steers them by changing signedIn, listed or steered, even after they are
// made.
class ControlAtStandin : public account::testing::AtStandin<ControlAtStandin> {
 public:
  static constexpr const char* kFolder = "settings-control-at-standin";
  static void populate() {
    account::testing::addAnaAndBo(*gateway);
    gateway->add_person({"id_gus", "gus@example.test", std::string("Gus Oyelaran"), {}, {}, {}, {}});
  }

 protected:
  // The drive's id is built from the new team's id, so cases do not share a drive. `session` stays
  // as it is for the vault, while a case may reset signedIn to act as signed out.
  void setUpCase() override {
    org = account::testing::newTeam(*gateway);
    gateway->add_member(org, "id_gus", "guest");
    drive = org + "-studio";
    gateway->add_drive(org, drive, "Studio");
    auto s = rig.storedSession(*gateway, seconds(2592000), org);
    ASSERT_TRUE(s);
    session = *s;
    signedIn = session;
    listed = {{drive, "Studio"}};
  }
  // The live objects go first, while the link, the rig and the fields that their closures read are
  // still there.
  void TearDown() override {
    people.reset();
    team.reset();
    model.reset();
  }

  // `session`, `signedIn` and `listed` are read at each call, not copied here. `fresh` is a plain
  // pointer that the rig owns.
  LiveControlPieces pieces() {
    LiveControlPieces p;
    p.link = steered.link();
    p.vault = [this] { return std::optional(session); };
    p.signedIn = [this] { return signedIn; };
    p.drives = [this] { return listed; };
    p.fresh = fresh();
    return p;
  }
  // Reuses the rig's FreshSignIn when there is one, so that the account model and the team ask
  // through the same object. Its clock is rig.monotonic, which a case moves by hand to age a
  // token.
  account::FreshSignIn* fresh() {
    if (!rig.freshSignIn) rig.freshSignIn = std::make_unique<account::FreshSignIn>([this] { return rig.monotonic; });
    return rig.freshSignIn.get();
  }
  LiveDrivePeople& drivePeople() {
    if (!people) people = std::make_unique<LiveDrivePeople>(pieces());
    return *people;
  }
  // `signOut` counts only when this call makes the team; afterwards it is ignored. A case that
  // needs other pieces resets `team` first.
  LiveTeam& liveTeam(SignOutPieces signOut = {}) {
    if (!team) team = std::make_unique<LiveTeam>(pieces(), std::move(signOut));
    return *team;
  }
  // Hands `start` the reply callback and waits until it has been called. With no reply in time the
  // check fails and a "no answer" outcome comes back, so the caller's comparison fails too instead
  // of reading an empty optional.
  template <class Start>
  SettingsOutcome outcome(Start start) {
    std::optional<SettingsOutcome> got;
    start([&](const SettingsOutcome& o) { got = o; });
    EXPECT_TRUE(spinUntil([&] { return got.has_value(); }));
    return got.value_or(SettingsOutcome::failed("no answer"));
  }
  PeopleState load(const std::string& id) {
    std::optional<PeopleState> got;
    drivePeople().loadDrivePeople(id, [&](const PeopleState& s) { got = s; });
    EXPECT_TRUE(spinUntil([&] { return got.has_value(); }));
    return got.value_or(PeopleState{});
  }
  // The callback carries no result: cases read liveTeam().team() afterwards. A failed ASSERT here
  // leaves this helper but not the test that called it.
  void loadTeam() {
    bool done = false;
    liveTeam().loadTeam([&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
  }
  PersonAccess person(const std::string& id, const std::string& name, std::optional<std::string> grant = {}) {
    PersonAccess p;
    p.id = id;
    p.name = name;
    p.grantID = std::move(grant);
    return p;
  }
  static std::string body(const standin::Logged& l) { return l.body; }
  // A request without a body gives a null json, because parsing an empty string would throw.
  static json parsed(const standin::Logged& l) { return l.body.empty() ? json() : json::parse(l.body); }

  desktop::testing::LogCapture log;
  SteeredLink steered;
  std::string org, drive;
  account::testing::ModelRig rig;
  account::SignedIn session;
  std::optional<account::SignedIn> signedIn;
  std::vector<ListedDrive> listed;
  std::unique_ptr<LiveDrivePeople> people;
  std::unique_ptr<LiveTeam> team;
  std::unique_ptr<account::AccountModel> model;
};

// What a change answers when the grant it expects is not the one the gateway holds.
const std::string kConflict = "Someone changed this just now. Here\u2019s where it stands; check it, then save again.";

// ---- A drive's people ----

TEST_F(ControlAtStandin, EachDriveChangeGoesAsTheGatewayReadsItAndSaysWhatHolds) {
  // The grant's id goes back as expect_grant_id in the first row, which is how the gateway can
  // tell that the page was looking at the current grant.
  const std::string boGrant = gateway->grant(drive, "id_bo", "edit");
  const PeopleDate end(seconds(1798761600));  // 2027-01-01T00:00:00Z
  const std::string people = "/v1/drives/" + drive + "/people";
  TeamMember gus{"id_gus", "Gus Oyelaran"}, bo{"id_bo", "Bo"};
  struct Row {
    std::string name;
    std::function<void(LiveDrivePeople::Reply)> act;
    std::string route, method, target;
    json body;
    SettingsOutcome outcome;
  };
  // The rows run in order on one drive, and what a row changes stays for the next. Adding one
  // person names that person in the answer; two people, or none, are given as a count. No end date
  // goes as an explicit null, not as a missing field. onlyAdded is "added" on the wire and
  // everyone is "team".
  const std::vector<Row> rows = {
      {"change a level", [&](auto a) { drivePeople().changeAccess(person("id_bo", "Bo Berg", boGrant), drive, DriveAccess::view, end, a); },
       "drives/{id}/people/{identity}", "PATCH", people + "/id_bo",
       {{"level", "view"}, {"expires_at", "2027-01-01T00:00:00Z"}, {"expect_grant_id", boGrant}},
       SettingsOutcome::done("Saved. Bo has Can view on Studio.")},
      {"add one person", [&](auto a) { drivePeople().addPeople({gus}, drive, DriveAccess::edit, std::nullopt, a); },
       "drives/{id}/people", "POST", people, {{"identity_ids", {"id_gus"}}, {"level", "edit"}, {"expires_at", nullptr}},
       SettingsOutcome::done("Added. Gus Oyelaran can open Studio at Can edit.")},
      {"add two", [&](auto a) { drivePeople().addPeople({gus, bo}, drive, DriveAccess::view, std::nullopt, a); },
       "drives/{id}/people", "POST", people,
       {{"identity_ids", {"id_gus", "id_bo"}}, {"level", "view"}, {"expires_at", nullptr}},
       SettingsOutcome::done("Added. 2 people can open Studio at Can view.")},
      {"add nobody", [&](auto a) { drivePeople().addPeople({}, drive, DriveAccess::view, std::nullopt, a); },
       "drives/{id}/people", "POST", people, {{"identity_ids", json::array()}, {"level", "view"}, {"expires_at", nullptr}},
       SettingsOutcome::done("Added. 0 people can open Studio at Can view.")},
      {"only people added", [&](auto a) { drivePeople().setWhoCanOpen(drive, WhoCanOpen::onlyAdded, a); },
       "drives/{id}/who-can-open", "PUT", "/v1/drives/" + drive + "/who-can-open", {{"who_can_open", "added"}},
       SettingsOutcome::done("Saved. Only people you add can open Studio now.")},
      {"everyone", [&](auto a) { drivePeople().setWhoCanOpen(drive, WhoCanOpen::everyone, a); },
       "drives/{id}/who-can-open", "PUT", "/v1/drives/" + drive + "/who-can-open", {{"who_can_open", "team"}},
       SettingsOutcome::done("Saved. Everyone on the team can open Studio now.")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Without this the count below would include the requests of earlier rows. The count is
    // asserted before sent[0] is read, and it also shows that a change is sent once.
    gateway->forget_requests();
    EXPECT_EQ(outcome(r.act), r.outcome);
    auto sent = gateway->requests(r.route);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, r.method);
    EXPECT_EQ(sent[0].target, r.target);
    EXPECT_EQ(parsed(sent[0]), r.body);
  }
}

// A removal is a DELETE without a body, so the expected grant travels in the query. The answer is
// worded by what the person can still open: Gus, a Guest, loses Studio, while Bo keeps Can edit
// through the team.
TEST_F(ControlAtStandin, RemovingAGrantSaysWhetherTheTeamStillOpensTheDrive) {
  const std::string gusGrant = gateway->grant(drive, "id_gus", "view");
  const std::string boGrant = gateway->grant(drive, "id_bo", "edit");
  const std::string people = "/v1/drives/" + drive + "/people/";
  struct Row {
    PersonAccess who;
    std::string target;
    SettingsOutcome outcome;
  };
  const std::vector<Row> rows = {
      // A Guest has nothing but the grant; a Member keeps the team's level on a drive for everyone.
      {person("id_gus", "Gus Oyelaran", gusGrant), people + "id_gus?expect_grant_id=" + gusGrant,
       SettingsOutcome::done("Removed. Gus can\u2019t open Studio any more.")},
      {person("id_bo", "Bo Berg", boGrant), people + "id_bo?expect_grant_id=" + boGrant,
       SettingsOutcome::done("Removed what you added. Bo still opens Studio at Can edit, as part of the team.")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.who.id);
    gateway->forget_requests();
    const SettingsOutcome got = outcome([&](auto a) { drivePeople().removeFromDrive(r.who, drive, a); });
    auto sent = gateway->requests("drives/{id}/people/{identity}");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "DELETE");
    EXPECT_EQ(sent[0].target, r.target);
    EXPECT_TRUE(sent[0].body.empty());
    EXPECT_EQ(got, r.outcome);
  }
  // Without a grant there is nothing to name, so no query goes; a row back without a level is
  // "Removed." (the stand-in's own answer is forced here, so the case does not hang on its rules).
  gateway->forget_requests();
  // A fault with status 200 serves as a way to put a chosen body in the answer. This one has no
  // level, so the sentence says that Ana can no longer open the drive.
  gateway->set_fault("drives/{id}/people/{identity}",
                     standin::Fault{standin::Fault::Kind::Status, 1, "", R"({"identity_id":"id_ana","reason":"team"})", 200});
  EXPECT_EQ(outcome([&](auto a) { drivePeople().removeFromDrive(person("id_ana", "Ana"), drive, a); }),
            SettingsOutcome::done("Removed. Ana can\u2019t open Studio any more."));
  auto sent = gateway->requests("drives/{id}/people/{identity}");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, people + "id_ana");
  // The same call, but the answer carries a level, so the sentence says what Bo keeps. It follows
  // the answer's "view" and not the grant, which this person was given without.
  gateway->set_fault("drives/{id}/people/{identity}",
                     standin::Fault{standin::Fault::Kind::Status, 1, "", R"({"identity_id":"id_bo","reason":"team","level":"view"})", 200});
  EXPECT_EQ(outcome([&](auto a) { drivePeople().removeFromDrive(person("id_bo", "Bo Berg"), drive, a); }),
            SettingsOutcome::done("Removed what you added. Bo still opens Studio at Can view, as part of the team."));
}

// Bo holds an edit grant, but the page sends the id of another one. The change is refused as a
// conflict, and the load afterwards shows him still at edit and not at the manage that was asked
// for.
TEST_F(ControlAtStandin, AStaleGrantIsAConflictAndChangesNothing) {
  gateway->grant(drive, "id_bo", "edit");
  EXPECT_EQ(outcome([&](auto a) {
              drivePeople().changeAccess(person("id_bo", "Bo", "grant-seen-before"), drive, DriveAccess::manage, {}, a);
            }),
            SettingsOutcome::conflict(kConflict));
  const PeopleState now = load(drive);
  const auto* loaded = std::get_if<PeopleState::Loaded>(&now.value);
  ASSERT_TRUE(loaded);
  auto bo = std::ranges::find_if(loaded->people.people, [](const PersonAccess& p) { return p.id == "id_bo"; });
  ASSERT_NE(bo, loaded->people.people.end());
  EXPECT_EQ(bo->access, DriveAccess::edit);
}

// One load makes two requests: the drive's people, and the organization's people for the roster.
// Bo and Ana have no grant on the drive here and are still in the roster. Comparing sets leaves
// the order open.
TEST_F(ControlAtStandin, ADrivesPeopleLoadWithTheTeamAsRoster) {
  gateway->grant(drive, "id_gus", "view");
  gateway->forget_requests();
  const PeopleState got = load(drive);
  const auto* loaded = std::get_if<PeopleState::Loaded>(&got.value);
  ASSERT_TRUE(loaded);
  std::set<std::string> roster;
  for (const TeamMember& m : loaded->people.roster) roster.insert(m.id);
  EXPECT_EQ(roster, (std::set<std::string>{"id_ana", "id_bo", "id_gus"}));
  EXPECT_EQ(gateway->requests("drives/{id}/people").at(0).target, "/v1/drives/" + drive + "/people");
  EXPECT_EQ(gateway->requests("orgs/{id}/people").at(0).target, "/v1/orgs/" + org + "/people");
  EXPECT_TRUE(log.matching("pelkDrive[settings]").empty());
}

// The drive's own page decides between Failed, Unavailable and Loaded. The team's page only fills
// the roster, so when it fails the load still succeeds with nobody in the roster.
TEST_F(ControlAtStandin, ADrivesPeopleLoadSaysWhyItCannot) {
  const std::string guestPage = R"({"drive_id":")" + drive + R"(","you":{"identity_id":"id_gus"},"people":[]})";
  using K = standin::Fault::Kind;
  struct Row {
    std::string name;
    std::vector<std::pair<std::string, standin::Fault>> faults;
    bool signedOut = false;
    std::string drive;
    PeopleState state;  // Loaded compares only by kind and roster below
    std::vector<std::string> lines;
  };
  const std::string unread = "Who can open Studio couldn\u2019t be read. Nobody\u2019s access changed.";
  // The 5 bytes in the second row's log line are the length of "[1,2]". A 404 means Unavailable,
  // while 500 and 401 are failures with different sentences. A drive missing from `listed` has no
  // name to show and is called "this drive". The team's page failing with 500 is logged; the last
  // row's 403, with Gus as the viewer, is not.
  const std::vector<Row> rows = {
      {"signed out", {}, true, drive, {PeopleState::Failed{"Sign in to see who can open this drive."}}, {}},
      {"a page that does not decode",
       {{"drives/{id}/people", standin::Fault{K::Status, 1, "", "[1,2]", 200}}},
       false, drive, {PeopleState::Failed{unread}},
       {"pelkDrive[settings] error: GET drive people answered 5 bytes that do not parse"}},
      {"404", {{"drives/{id}/people", standin::Fault{K::Status, 1, "", "{}", 404}}}, false, drive,
       {PeopleState::Unavailable{
           "Who can open this drive arrives in a later version of PELK DRIVE. Nobody\u2019s access changed."}},
       {}},
      {"500", {{"drives/{id}/people", standin::Fault{K::Status, 1, "", "{}", 500}}}, false, drive,
       {PeopleState::Failed{unread}}, {}},
      {"signed out at the gateway", {{"drives/{id}/people", standin::Fault{K::Status, 1, "", "{}", 401}}}, false, drive,
       {PeopleState::Failed{"Sign in again to see who can open Studio."}}, {}},
      {"a drive this device does not list", {{"drives/{id}/people", standin::Fault{K::Status, 1, "", "{}", 500}}}, false,
       "other-drive", {PeopleState::Failed{"Who can open this drive couldn\u2019t be read. Nobody\u2019s access changed."}},
       {}},
      {"the team's page failing", {{"orgs/{id}/people", standin::Fault{K::Status, 1, "", "{}", 500}}}, false, drive,
       {PeopleState::Loaded{}},
       {"pelkDrive[settings] error: the team list could not be read (failed 500), so Add people has nobody to pick "
        "and Who can open names nobody"}},
      {"the team's page failing for a guest",
       {{"drives/{id}/people", standin::Fault{K::Status, 1, "", guestPage, 200}},
        {"orgs/{id}/people", standin::Fault{K::Status, 1, "", "{}", 403}}},
       false, drive, {PeopleState::Loaded{}}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    gateway->clear_faults();
    gateway->forget_requests();
    for (const auto& [route, fault] : r.faults) gateway->set_fault(route, fault);
    signedIn = r.signedOut ? std::nullopt : std::optional(session);
    // A capture for each row, so that `lines` is compared with this row's log alone.
    desktop::testing::LogCapture lines;
    const PeopleState got = load(r.drive);
    // The Loaded rows carry an empty state, so a whole comparison would say nothing useful. Both
    // have the team's page failing, hence the empty roster.
    if (const auto* loaded = std::get_if<PeopleState::Loaded>(&got.value)) {
      EXPECT_TRUE(std::holds_alternative<PeopleState::Loaded>(r.state.value));
      EXPECT_TRUE(loaded->people.roster.empty());
    } else {
      EXPECT_EQ(got, r.state);
    }
    if (r.signedOut) {
      // Signed out is decided on the device, before any request.
      EXPECT_TRUE(gateway->requests().empty());
    }
    EXPECT_EQ(lines.matching("pelkDrive[settings]"), r.lines);
  }
  // The offline sentence names the drive.
  steered.down = true;
  // A link that is down fails before the gateway is asked, so the faults set for the rows play no
  // part here.
  signedIn = session;
  EXPECT_EQ(load(drive), PeopleState{PeopleState::Failed{
                             "You\u2019re offline, so who can open Studio can\u2019t be read. It shows again when you\u2019re back."}});
}

TEST_F(ControlAtStandin, AnIdIsOneSegmentOfThePath) {
  // Joined as it came, this id would address the organization's route.
  EXPECT_EQ(outcome([&](auto a) { drivePeople().setWhoCanOpen("../orgs/" + org, WhoCanOpen::everyone, a); }).kind(),
            SettingsOutcome::Failed);
  // The slashes become %2F, so the id stays inside /v1/drives/ and the request cannot climb to
  // /v1/orgs/. The URL is read from the link, as it was before sending. The single entry also
  // shows that the failed request was not tried again.
  EXPECT_EQ(steered.urls(), std::vector<std::string>{gateway->base() + "/v1/drives/..%2Forgs%2F" + org + "/who-can-open"});
}

// Starts two loads of one drive and keeps back the first one's answer. The older answer arrives
// last and lacks Bo's grant; were it used as it came, the page would go back to a state that has
// passed.
TEST_F(ControlAtStandin, TwoLoadsAnsweringOutOfOrderShowTheLaterOne) {
  steered.holdFirst("/v1/drives/" + drive + "/people");
  std::optional<PeopleState> first, second;
  drivePeople().loadDrivePeople(drive, [&](const PeopleState& s) { first = s; });
  ASSERT_TRUE(spinUntil([&] { return steered.holding(); }));
  // The first page is in hand without Bo's grant; the second is read after it was given.
  gateway->grant(drive, "id_bo", "manage");
  drivePeople().loadDrivePeople(drive, [&](const PeopleState& s) { second = s; });
  ASSERT_TRUE(spinUntil([&] { return second.has_value(); }));
  steered.release();
  ASSERT_TRUE(spinUntil([&] { return first.has_value(); }));
  // The overtaken load still answers its caller, but with the newer state, so whichever reply the
  // page draws last is right.
  EXPECT_EQ(*first, *second);
  const auto* loaded = std::get_if<PeopleState::Loaded>(&first->value);
  ASSERT_TRUE(loaded);
  auto bo = std::ranges::find_if(loaded->people.people, [](const PersonAccess& p) { return p.id == "id_bo"; });
  ASSERT_NE(bo, loaded->people.people.end());
  EXPECT_EQ(bo->access, DriveAccess::manage);
}

// ---- The team ----

TEST_F(ControlAtStandin, TheTeamLoadsWithEachMembersLevelOnEveryDrive) {
  // Plans is made with "added", so it is not open to the whole team; that is the false at the end
  // of its TeamDrive below, where Studio has true. Gus has a grant on the one and Bo on the other,
  // so a grant filed under the wrong drive would show.
  const std::string plans = org + "-plans";
  gateway->add_drive(org, plans, "Plans", "added");
  gateway->grant(plans, "id_gus", "edit");
  gateway->grant(drive, "id_bo", "manage");
  listed = {{drive, "Studio"}, {plans, "Plans"}};
  gateway->forget_requests();
  loadTeam();
  const TeamPeopleModel& t = liveTeam().team();
  EXPECT_EQ(t.phase, SharePhase::ready);
  EXPECT_EQ(t.org, "Team");
  EXPECT_EQ(t.viewer, "owner");
  std::map<std::string, TeamMember> members;
  for (const TeamMember& m : t.members) members[m.id] = m;
  // Comes before the lookups below, because operator[] would quietly add an empty member for an id
  // that is missing.
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members["id_bo"].grants, (std::map<std::string, GrantLevel>{{drive, GrantLevel::manage}}));
  EXPECT_EQ(members["id_gus"].grants, (std::map<std::string, GrantLevel>{{plans, GrantLevel::edit}}));
  EXPECT_EQ(t.drives, (std::vector<TeamDrive>{{drive, "Studio", std::nullopt, "pitch", true},
                                              {plans, "Plans", std::nullopt, "pitch", false}}));
  // One request for the team and one for each of the two listed drives.
  EXPECT_EQ(gateway->requests("orgs/{id}/people").size(), 1u);
  EXPECT_EQ(gateway->requests("drives/{id}/people").size(), 2u);
  EXPECT_TRUE(log.matching("pelkDrive[settings]").empty());

  // One drive's page failing: still ready, that drive for everyone, its grants unknown.
  gateway->set_fault("drives/{id}/people", standin::Fault{standin::Fault::Kind::Status, 1, "", "{}", 500});
  // Leaves one drive listed, which is the 1 in the log line. Plans now shows as open to everyone
  // although it is not, because its page could not be read, and Gus's edit grant from the load
  // before is not carried over.
  listed = {{plans, "Plans"}};
  loadTeam();
  EXPECT_EQ(liveTeam().team().phase, SharePhase::ready);
  EXPECT_EQ(liveTeam().team().drives, (std::vector<TeamDrive>{{plans, "Plans", std::nullopt, "pitch", true}}));
  for (const TeamMember& m : liveTeam().team().members) EXPECT_TRUE(m.grants.empty()) << m.id;
  EXPECT_EQ(log.matching("pelkDrive[settings]"),
            std::vector<std::string>{"pelkDrive[settings] error: 1 drives' people could not be read, so those drives "
                                     "show each person by role alone"});
}

// Goes through the ways a team load can fail and what the model then holds. No drive is listed, so
// the team's page alone decides the result.
TEST_F(ControlAtStandin, ATeamLoadThatCannotSaysWhy) {
  listed.clear();
  signedIn.reset();
  loadTeam();
  EXPECT_EQ(liveTeam().team().phase, SharePhase::failed);
  EXPECT_EQ(liveTeam().team().sentence, "Sign in to see your team.");
  EXPECT_TRUE(gateway->requests().empty());

  signedIn = session;
  using K = standin::Fault::Kind;
  struct Row {
    std::string name;
    standin::Fault fault;
    SharePhase phase;
    std::string sentence;
  };
  // A 403 is denied and shows the gateway's own reason. A 404 is unavailable and has no sentence.
  // Both a 500 and an undecodable page are failed, but only the 500 invites another try.
  const std::vector<Row> rows = {
      {"refused", {K::Status, 1, "", R"({"error":"forbidden","reason":"Only the team sees the team."})", 403},
       SharePhase::denied, "Only the team sees the team."},
      {"404", {K::Status, 1, "", "{}", 404}, SharePhase::unavailable, ""},
      {"500", {K::Status, 1, "", "{}", 500}, SharePhase::failed,
       "Who is on Team couldn\u2019t be read. Nobody\u2019s access changed. Try again."},
      {"a page that does not decode", {K::Status, 1, "", "{}", 200}, SharePhase::failed,
       "Who is on Team couldn\u2019t be read. Nobody\u2019s access changed."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    gateway->set_fault("orgs/{id}/people", r.fault);
    loadTeam();
    EXPECT_EQ(liveTeam().team().phase, r.phase);
    EXPECT_EQ(liveTeam().team().sentence, r.sentence);
  }
  // The whole case logs this once, for the last row. Its "{}" is valid JSON of 2 bytes, but it
  // lacks what the page needs.
  EXPECT_EQ(log.matching("do not parse"),
            std::vector<std::string>{"pelkDrive[settings] error: GET org people answered 2 bytes that do not parse"});

  // Offline with nobody shown yet, then with the members shown: they stay.
  steered.down = true;
  // No load has succeeded so far, so there are no members to keep and being offline counts as
  // failed. After the good load below, the same outage gives the offline phase and leaves the
  // three members in place.
  loadTeam();
  EXPECT_EQ(liveTeam().team().phase, SharePhase::failed);
  EXPECT_EQ(liveTeam().team().sentence,
            "You\u2019re offline, so the team can\u2019t be read. It shows again when you\u2019re back.");
  steered.down = false;
  loadTeam();
  ASSERT_EQ(liveTeam().team().members.size(), 3u);
  steered.down = true;
  loadTeam();
  EXPECT_EQ(liveTeam().team().phase, SharePhase::offline);
  EXPECT_EQ(liveTeam().team().members.size(), 3u);
}

// The team's counterpart of the drive case above: the first load's page is kept back while Bo's
// grant and role change, and a second load reads both.
TEST_F(ControlAtStandin, AnOlderTeamLoadNeverWritesOverANewerOne) {
  steered.holdFirst("/v1/orgs/" + org + "/people");
  bool firstDone = false, secondDone = false;
  liveTeam().loadTeam([&] { firstDone = true; });
  ASSERT_TRUE(spinUntil([&] { return steered.holding(); }));
  gateway->grant(drive, "id_bo", "manage");
  gateway->add_member(org, "id_bo", "admin");
  liveTeam().loadTeam([&] { secondDone = true; });
  ASSERT_TRUE(spinUntil([&] { return secondDone; }));
  // A copy, not a reference: it has to stay as it was for the comparison after the first load
  // finishes. That load still calls its callback, though its page is dropped.
  const TeamPeopleModel later = liveTeam().team();
  steered.release();
  ASSERT_TRUE(spinUntil([&] { return firstDone; }));
  EXPECT_EQ(liveTeam().team(), later);
  auto bo = std::ranges::find_if(later.members, [](const TeamMember& m) { return m.id == "id_bo"; });
  ASSERT_NE(bo, later.members.end());
  EXPECT_EQ(bo->role, "admin");
}

// runTeamAction runs the action, keeps its outcome in the model and loads the team again before it
// calls back. The outcome has to survive that reload, which is why it is read from team() here and
// not from the action's reply.
TEST_F(ControlAtStandin, TeamActionsGoAsTheGatewayReadsThemAndReload) {
  const std::string base = "/v1/orgs/" + org;
  struct Row {
    std::string name;
    std::function<void(LiveTeam::Reply)> act;
    std::string route, method, target;
    std::optional<std::string> body;
    SettingsOutcome outcome;
  };
  // The rows build on one another: lifting follows suspending, and removing Gus comes last because
  // the rows before it need him on the team. The flag of setSuspended tells whether he is
  // suspended already, so false suspends and true lifts. Bodies are compared as text, so removal's
  // "{}" differs from the missing body of the two suspension calls.
  const std::vector<Row> rows = {
      {"links on", [&](auto a) { liveTeam().setMakesLinks("id_gus", "Gus Oyelaran", true, a); },
       "orgs/{id}/people/{identity}", "PATCH", base + "/people/id_gus", R"({"can_make_links":true})",
       SettingsOutcome::done("Saved. Gus can make share links.")},
      {"links off", [&](auto a) { liveTeam().setMakesLinks("id_gus", "Gus Oyelaran", false, a); },
       "orgs/{id}/people/{identity}", "PATCH", base + "/people/id_gus", R"({"can_make_links":false})",
       SettingsOutcome::done("Saved. Gus can\u2019t make share links.")},
      {"suspend", [&](auto a) { liveTeam().setSuspended("id_gus", "Gus Oyelaran", false, a); },
       "orgs/{id}/people/{identity}/suspend", "POST", base + "/people/id_gus/suspend", std::nullopt,
       SettingsOutcome::done("Suspended Gus Oyelaran. Gus can\u2019t open anything on the team until you undo it.")},
      {"lift", [&](auto a) { liveTeam().setSuspended("id_gus", "Gus Oyelaran", true, a); },
       "orgs/{id}/people/{identity}/unsuspend", "POST", base + "/people/id_gus/unsuspend", std::nullopt,
       SettingsOutcome::done("Gus Oyelaran is back. Gus opens every drive Gus had before.")},
      {"a Guest", [&](auto a) { liveTeam().setRole("id_bo", "Bo", TeamRole::guest, a); },
       "orgs/{id}/people/{identity}", "PATCH", base + "/people/id_bo", R"({"role":"guest"})",
       SettingsOutcome::done("Saved. Bo is a Guest now.")},
      {"remove", [&](auto a) { liveTeam().removeMember("id_gus", "Gus Oyelaran", a); },
       "orgs/{id}/members/{identity}/revoke", "POST", base + "/members/id_gus/revoke", "{}",
       SettingsOutcome::done("Removed Gus Oyelaran from the team. Gus\u2019s devices are signed out of it.")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    gateway->forget_requests();
    bool reloaded = false;
    liveTeam().runTeamAction(r.act, [&] { reloaded = true; });
    ASSERT_TRUE(spinUntil([&] { return reloaded; }));
    EXPECT_EQ(liveTeam().team().outcome, r.outcome);
    EXPECT_EQ(liveTeam().team().phase, SharePhase::ready);
    auto sent = gateway->requests(r.route);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, r.method);
    EXPECT_EQ(sent[0].target, r.target);
    EXPECT_EQ(sent[0].body.empty() ? std::nullopt : std::optional(sent[0].body), r.body);
    // A content type goes with a body and is left out without one.
    EXPECT_EQ(sent[0].header("content-type"), r.body ? std::optional<std::string>("application/json") : std::nullopt);
    EXPECT_EQ(gateway->requests("orgs/{id}/people").size(), 1u) << "the reload";
  }
  // Without an organization nothing is sent, and each says what did not change.
  signedIn.reset();
  gateway->forget_requests();
  // These call the actions directly, without runTeamAction, so no reload follows that could send a
  // request of its own.
  EXPECT_EQ(outcome([&](auto a) { liveTeam().setRole("id_bo", "Bo", TeamRole::admin, a); }),
            SettingsOutcome::failed("Sign in again to save. Nobody\u2019s role changed."));
  EXPECT_EQ(outcome([&](auto a) { liveTeam().setMakesLinks("id_gus", "Gus", true, a); }),
            SettingsOutcome::failed("Sign in again to save. Nothing changed."));
  EXPECT_EQ(outcome([&](auto a) { liveTeam().setSuspended("id_gus", "Gus", false, a); }),
            SettingsOutcome::failed("Sign in again to save. Nobody\u2019s access changed."));
  EXPECT_EQ(outcome([&](auto a) { liveTeam().removeMember("id_gus", "Gus", a); }),
            SettingsOutcome::failed("Sign in again to save. Nobody was removed."));
  EXPECT_TRUE(gateway->requests().empty());
}

// Follows one sign-in token through its life: none held, newly given, still offered at 479 s, and
// no longer offered at 480 s.
TEST_F(ControlAtStandin, MakingAnAdminTakesAFreshSignInAndOnlyAnAdminCarriesItsToken) {
  model = rig.make(gateway->base());
  model->setState(account::AccountState{account::AccountState::Session{session}});
  // rig.make has to come first: the rig's FreshSignIn is there after it, and liveTeam() then takes
  // that same object, so the question asked below and the sign-in that answers it meet.
  account::FreshSignIn& fresh = *rig.freshSignIn;
  fresh.setAccount(model.get());
  const std::string route = "orgs/{id}/people/{identity}";
  std::optional<SettingsOutcome> got;
  auto answer = [&](const SettingsOutcome& o) { got = o; };

  // No token held: refused for a fresh sign-in, the person signs in again as Ana, and exactly one
  // more PATCH goes, with the new token.
  liveTeam().setRole("id_bo", "Bo", TeamRole::admin, answer);
  ASSERT_TRUE(spinUntil([&] { return fresh.asking(); }));
  EXPECT_EQ(fresh.titleText().toStdString(), "Sign in again to make Bo an Admin");
  // The number of the page about to open, taken before startSignIn opens it: with none opened so
  // far this is 1. callbackFor uses it to find the sign-in to complete.
  const size_t count = rig.pagesOpened().size() + 1;
  fresh.startSignIn();
  const std::string url = rig.callbackFor(*gateway, count, "id_ana");
  ASSERT_FALSE(url.empty());
  model->handleCallback(url);
  ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, SettingsOutcome::done("Saved. Bo is an Admin now."));
  const std::optional<std::string> token = fresh.heldToken();
  ASSERT_TRUE(token);
  auto sent = gateway->requests(route);
  // The refused attempt without a token, then the repeat with the one just given. setRole answers
  // once, after the second.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(json::parse(sent[0].body), json({{"role", "admin"}}));
  EXPECT_EQ(json::parse(sent[1].body), json({{"role", "admin"}, {"sign_in_token", *token}}));

  // Held 479 s: a Member's change never carries it, an Admin's does.
  rig.monotonic += seconds(479);
  // The same token serves again for Gus, so using it does not spend it. The first row also makes
  // Bo a Member again, which the last part starts from.
  struct Row {
    std::string who;
    TeamRole role;
    json body;
  };
  for (const Row& r : std::vector<Row>{{"id_bo", TeamRole::member, {{"role", "member"}}},
                                       {"id_gus", TeamRole::admin, {{"role", "admin"}, {"sign_in_token", *token}}}}) {
    gateway->forget_requests();
    // The callback writes to the same `got` throughout, so a value left from the step before would
    // end the wait too early.
    got.reset();
    liveTeam().setRole(r.who, "Someone", r.role, answer);
    ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->succeeded()) << got->text();
    sent = gateway->requests(route);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::parse(sent[0].body), r.body);
  }

  // At 480 s the token is no longer offered; the person gives up the question: no second PATCH.
  rig.monotonic += seconds(1);
  gateway->forget_requests();
  got.reset();
  liveTeam().setRole("id_bo", "Bo", TeamRole::admin, answer);
  ASSERT_TRUE(spinUntil([&] { return fresh.asking(); }));
  // Cancelling has to answer the waiting setRole as well, or its caller would never hear back. The
  // sentence speaks of 10 minutes, 600 s, while the token stops being offered at 480 s, two
  // minutes sooner.
  fresh.cancel();
  ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, SettingsOutcome::failed("That needs a sign-in from the last 10 minutes. Nobody\u2019s role changed."));
  sent = gateway->requests(route);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::parse(sent[0].body), json({{"role", "admin"}}));
  // The token must not reach the log at any point of the case.
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find(*token), std::string::npos) << line;
}

// ---- The organization ----

TEST_F(ControlAtStandin, TheGuestDeviceLimitIsSetAndEachRefusalSaysWhy) {
  using K = standin::Fault::Kind;
  struct Row {
    int64_t devices;
    std::optional<standin::Fault> fault;
    SettingsOutcome outcome;
  };
  const std::string longError(600, 'x');
  // One device and three devices differ in their wording. For a 422 the gateway's error text is
  // shown when there is one, cut to 200 of the 600 characters here, and a stock sentence
  // otherwise. 401 and 500 share one sentence.
  const std::vector<Row> rows = {
      {1, std::nullopt, SettingsOutcome::done("Saved. A Guest may use 1 device.")},
      {3, std::nullopt, SettingsOutcome::done("Saved. A Guest may use 3 devices.")},
      {4, standin::Fault{K::Status, 1, "", "{}", 422}, SettingsOutcome::failed("That number can\u2019t be used. Nothing changed.")},
      {4, standin::Fault{K::Status, 1, "", R"({"error":"At most 10 devices."})", 422},
       SettingsOutcome::failed("At most 10 devices.")},
      // The gateway's own text is shown cut, however long it came.
      {4, standin::Fault{K::Status, 1, "", json{{"error", longError}}.dump(), 422},
       SettingsOutcome::failed(std::string(200, 'x'))},
      {4, standin::Fault{K::Status, 1, "", "{}", 403},
       SettingsOutcome::failed("Only the Owner, on a device approved in this organization, changes this. Nothing changed.")},
      {4, standin::Fault{K::Status, 1, "", "{}", 401}, SettingsOutcome::failed("Not saved. Nothing changed.")},
      {4, standin::Fault{K::Status, 1, "", "{}", 500}, SettingsOutcome::failed("Not saved. Nothing changed.")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.outcome.text());
    // The two rows without a fault need the gateway's real answer, and a fault from an earlier row
    // must not reach a later one.
    gateway->clear_faults();
    gateway->forget_requests();
    if (r.fault) gateway->set_fault("orgs/{id}/guest-mac-limit", *r.fault);
    EXPECT_EQ(outcome([&](auto a) { liveTeam().setGuestDeviceLimit(r.devices, a); }), r.outcome);
    auto sent = gateway->requests("orgs/{id}/guest-mac-limit");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].target, "/v1/orgs/" + org + "/guest-mac-limit");
    EXPECT_EQ(json::parse(sent[0].body), json({{"limit", r.devices}}));
  }
  // Offline is an outcome kind of its own, apart from failed: it promises that the choice is kept.
  // Signed out, below, is failed but keeps the choice too.
  steered.down = true;
  EXPECT_EQ(outcome([&](auto a) { liveTeam().setGuestDeviceLimit(2, a); }),
            SettingsOutcome::offline("Not saved. You\u2019re offline. Your choice is kept."));
  steered.down = false;
  signedIn.reset();
  gateway->forget_requests();
  EXPECT_EQ(outcome([&](auto a) { liveTeam().setGuestDeviceLimit(2, a); }),
            SettingsOutcome::failed("Sign in again to save. Your choice is kept."));
  EXPECT_TRUE(gateway->requests().empty());
  EXPECT_TRUE(log.matching("failed:").empty());
}

// The guest limit comes from a request of its own, and losing it costs that one field: the
// organization still loads, with the limit unknown.
TEST_F(ControlAtStandin, TheOrganizationLoadsWithItsGuestLimitOrWithoutIt) {
  auto loadOrg = [&] {
    std::optional<OrgState> got;
    liveTeam().loadOrganization([&](const OrgState& s) { got = s; });
    EXPECT_TRUE(spinUntil([&] { return got.has_value(); }));
    return got.value_or(OrgState{});
  };
  gateway->set_guest_mac_limit(org, 5);
  // The settings of a new team, with the limit set above. `admins` stays empty, since Ana is the
  // owner and the owner is not counted as an Admin.
  OrgSettings expected;
  expected.name = "Team";
  expected.defaults = OrgDefaults{WhoCanOpen::everyone, std::nullopt, 90};
  expected.guestDevices = 5;
  expected.policy = LinkPolicy{true, LinkAudience::anyone, 30, false, false};
  expected.plan = "Team";
  EXPECT_EQ(loadOrg(), OrgState{OrgState::Loaded{expected}});
  EXPECT_EQ(gateway->requests("orgs/{id}/guest-mac-limit").at(0).target, "/v1/orgs/" + org + "/guest-mac-limit");
  EXPECT_TRUE(log.matching("pelkDrive[settings]").empty());

  // The limit arrives as the string "5" and not the number 5. It is not converted: it counts as
  // unreadable and is logged.
  gateway->set_fault("orgs/{id}/guest-mac-limit",
                     standin::Fault{standin::Fault::Kind::Status, 1, "", R"({"guest_mac_limit":"5"})", 200});
  expected.guestDevices.reset();
  EXPECT_EQ(loadOrg(), OrgState{OrgState::Loaded{expected}});
  EXPECT_EQ(log.matching("pelkDrive[settings]"),
            std::vector<std::string>{
                "pelkDrive[settings] error: organization: the guest device limit could not be read, so it shows as unknown"});

  // The Admins are the roster's, read with the organization.
  gateway->clear_faults();
  gateway->add_member(org, "id_bo", "admin");
  // With the fault cleared the limit is read again, so it does not stay unknown after one bad
  // answer.
  expected.guestDevices = 5;
  expected.admins = {"Bo"};
  EXPECT_EQ(loadOrg(), OrgState{OrgState::Loaded{expected}});
  // Loading the organization fills the team model as well; this case never calls loadTeam.
  EXPECT_EQ(liveTeam().team().members.size(), 3u);

  signedIn.reset();
  EXPECT_EQ(loadOrg(), OrgState{OrgState::Failed{"Sign in to see your organization\u2019s settings."}});
}

// A listed device is signed out whether or not it is online; being offline changes only the
// sentence. A device that is not listed has no id to sign out, so neither the step nor the
// sign-out runs.
TEST_F(ControlAtStandin, SigningThisDeviceOutRunsTheTierZeroStepOnceAndSaysWhereItStands) {
  account::ControlPlane::Device listedDevice;
  listedDevice.id = "dev-1";
  struct Row {
    bool listedHere, online;
    SettingsOutcome outcome;
  };
  const std::vector<Row> rows = {
      {true, true, SettingsOutcome::started("Signing out\u2026")},
      {true, false,
       SettingsOutcome::started(
           "You were offline, so the web may still list this device. Remove it from your devices when you\u2019re back.")},
      {false, true, SettingsOutcome::failed("This device isn\u2019t listed yet. Sign out from Account, under My devices.")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.outcome.text());
    std::vector<spine::Safeguard::Action> steps;
    std::vector<std::pair<std::string, spine::SafeguardAnswer>> signedOut;
    // In order: finds this device, runs the step, signs the device out with the answer to that
    // step, and tells whether it is online. The two in the middle only record what they are given.
    SignOutPieces pieces{[&]() -> std::optional<account::ControlPlane::Device> {
                           if (!r.listedHere) return std::nullopt;
                           return listedDevice;
                         },
                         [&](spine::Safeguard::Action a) { steps.push_back(a); },
                         [&](const account::ControlPlane::Device& d, const spine::SafeguardAnswer& t) {
                           signedOut.emplace_back(d.id, t);
                         },
                         [&] { return r.online; }};
    // liveTeam() would otherwise hand back the team made for the row before, with that row's
    // pieces.
    team.reset();
    EXPECT_EQ(outcome([&](auto a) { liveTeam(pieces).signOutThisDevice(a); }), r.outcome);
    if (r.listedHere) {
      // Exactly one step, and the sign-out gets an answer equal to the one minted for this kind,
      // this action and this device's id.
      EXPECT_EQ(steps, std::vector<spine::Safeguard::Action>{spine::Safeguard::Action::signOutThisMac});
      ASSERT_EQ(signedOut.size(), 1u);
      EXPECT_EQ(signedOut[0].first, "dev-1");
      EXPECT_EQ(signedOut[0].second,
                spine::mintAnswer(spine::Safeguard::Kind::SignOut, spine::Safeguard::Action::signOutThisMac, "dev-1"));
    } else {
      EXPECT_TRUE(steps.empty());
      EXPECT_TRUE(signedOut.empty());
    }
  }
}

}  // namespace
}  // namespace pelk::app::views
