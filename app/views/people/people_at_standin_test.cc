// The people requests and their answers against the gateway stand-in, with Ana (the owner of a
// fresh "Team" each case) signed in on this device: each request of a people change as the
// gateway receives it, the pages it serves through the drive-people mappings, a role change to
// Admin that asks for a fresh sign-in once and goes again with its token, and a link that stays
// down.
#include <gtest/gtest.h>

#include <QObject>

#include "app/account/people_request.h"
#include "app/account/testing/at_standin.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/scripted_link.h"
#include "app/account/testing/team_at_standin.h"
#include "app/services/settings/people/drive_people.h"
#include "app/services/settings/people/people_bodies.h"
#include "app/services/settings/people_outcome.h"
#include "app/views/people/role_change.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::views {
namespace {

using account::PeopleSide;
using account::PeopleWire::Answer;
using account::testing::awaitResult;
using account::testing::ModelRig;
using account::testing::spinUntil;
using nlohmann::json;
using std::chrono::seconds;

const std::string kGone = "That isn\u2019t on your team any more, or you can\u2019t see it now.";

// A case talks to the gateway through send(), which waits for the answer, and page(), which reads
// an ok answer's body. populate() puts the people on the gateway; setUpCase() gives each case its
// own team, a drive whose id is built from the team's, and a session in that team. Only the
// sign-in case makes a model.
class PeopleAtStandin : public account::testing::AtStandin<PeopleAtStandin> {
 public:
  static constexpr const char* kFolder = "people-at-standin";
  static void populate() {
    account::testing::addAnaAndBo(*gateway);
    account::testing::addGus(*gateway);
  }

 protected:
  void setUpCase() override {
    org = account::testing::newTeamWithGuest(*gateway);
    drive = org + "-studio";
    gateway->add_drive(org, drive, "Studio");
    auto s = rig.storedSession(*gateway, seconds(2592000), org);
    ASSERT_TRUE(s);
    session = *s;
  }
  void TearDown() override { model.reset(); }

  // The session is copied out at each call of the lambda, so a request sees the member as it is at
  // that moment. The lambda holds `this`, so a side must not outlive the case.
  PeopleSide side() {
    return PeopleSide{&context, account::GatewayRetry::Link::live(), [this] { return std::optional(session); },
                      desktop::appLogger("people")};
  }
  std::optional<Answer> send(const std::string& method, const std::string& path, std::optional<json> body,
                             account::QueryItems query = {}) {
    // Only the callback's arrival is waited for: a refusal comes back as an Answer just as an ok
    // does, and nullopt means none came. Callers that need success check for Answer::Ok
    // themselves.
    return awaitResult<Answer>([&](auto done) {
      account::sendPeopleRequest(side(), method, path, body, query, kGone, "change someone's access", done);
    });
  }
  // The page of an ok answer.
  template <class Page, class Read>
  Page page(const std::optional<Answer>& answer, Read read) {
    // EXPECT and not ASSERT, which needs a function returning void. A missing or refused answer,
    // or a body that read() can't map, fails the case here and hands back an empty Page, so the
    // caller goes on without dereferencing anything absent.
    const auto* ok = answer ? std::get_if<Answer::Ok>(&answer->value) : nullptr;
    EXPECT_TRUE(ok) << (answer ? answer->logToken() : "no answer");
    auto p = ok ? read(ok->body) : std::nullopt;
    EXPECT_TRUE(p);
    return p.value_or(Page{});
  }
  account::PeopleWire::DrivePage drivePage(const std::string& id) {
    return page<account::PeopleWire::DrivePage>(send("GET", "/v1/drives/" + id + "/people", std::nullopt),
                                                account::PeopleWire::readDrivePage);
  }

  QObject context;
  desktop::testing::LogCapture log;
  std::string org, drive;
  ModelRig rig;
  account::SignedIn session;
  std::unique_ptr<account::AccountModel> model;
};

TEST_F(PeopleAtStandin, EachRequestGoesWithItsMethodPathBodyAndQuery) {
  const PeopleDate end = PeopleDate(seconds(1798761600));  // 2027-01-01T00:00:00Z
  // Bo needs a grant on the drive before the rows run: its id goes in the body of the PATCH that
  // takes him from edit to view.
  const std::string boGrant = gateway->grant(drive, "id_bo", "edit");
  const std::string people = "/v1/drives/" + drive + "/people";
  const std::string team = "/v1/orgs/" + org;
  struct Row {
    std::string method, path;
    std::optional<json> body;
    account::QueryItems query;
    std::string route, target;  // as the gateway received them
  };
  // The rows run in order on one team and lean on each other: the POST gives Gus the grant that
  // the removal below reads back, and suspend comes before unsuspend. Each must answer ok, so a
  // new row has to fit the state the earlier ones leave.
  const std::vector<Row> rows = {
      {"GET", people, std::nullopt, {}, "drives/{id}/people", people},
      {"GET", team + "/people", std::nullopt, {}, "orgs/{id}/people", team + "/people"},
      {"POST", people, addPeopleBody({"id_gus"}, DriveAccess::view, end), {}, "drives/{id}/people", people},
      {"PATCH", people + "/id_bo", changeAccessBody(DriveAccess::view, std::nullopt, boGrant), {},
       "drives/{id}/people/{identity}", people + "/id_bo"},
      {"PUT", "/v1/drives/" + drive + "/who-can-open", whoCanOpenBody(WhoCanOpen::onlyAdded), {},
       "drives/{id}/who-can-open", "/v1/drives/" + drive + "/who-can-open"},
      {"POST", team + "/people/id_gus/suspend", std::nullopt, {}, "orgs/{id}/people/{identity}/suspend",
       team + "/people/id_gus/suspend"},
      {"POST", team + "/people/id_gus/unsuspend", std::nullopt, {}, "orgs/{id}/people/{identity}/unsuspend",
       team + "/people/id_gus/unsuspend"},
      {"PATCH", team + "/people/id_gus", json{{"can_make_links", true}}, {}, "orgs/{id}/people/{identity}",
       team + "/people/id_gus"},
      {"PATCH", team + "/people/id_bo", roleBody(TeamRole::member, std::nullopt), {}, "orgs/{id}/people/{identity}",
       team + "/people/id_bo"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.method + " " + r.path);
    // Emptied before each send, so the count of one below shows that this row went out exactly
    // once.
    gateway->forget_requests();
    auto got = send(r.method, r.path, r.body, r.query);
    ASSERT_TRUE(got);
    EXPECT_TRUE(std::holds_alternative<Answer::Ok>(got->value)) << got->logToken();
    auto logged = gateway->requests(r.route);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].method, r.method);
    EXPECT_EQ(logged[0].target, r.target);
    // A request without a body is logged as an empty string, which json::parse would throw on, so
    // both sides become JSON null. Bodies are compared as JSON, so key order and spacing don't
    // matter.
    EXPECT_EQ(logged[0].body.empty() ? json() : json::parse(logged[0].body), r.body.value_or(json()));
    EXPECT_EQ(logged[0].header("content-type"), r.body ? std::optional<std::string>("application/json") : std::nullopt);
  }

  // Removing: the grant the person holds goes as expect_grant_id, and none without one.
  const DrivePeople now = DrivePeople::fromPage(drivePage(drive), std::chrono::system_clock::now());
  auto gus = std::ranges::find_if(now.people, [](const PersonAccess& p) { return p.id == "id_gus"; });
  ASSERT_NE(gus, now.people.end());
  ASSERT_TRUE(gus->grantID);
  // Gus goes with the grant read just now and Ana with none, so only his target has a query. The
  // request's form is what is checked: ASSERT_TRUE asks that an answer came, not that it was ok.
  for (const auto& [who, grant] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"id_gus", gus->grantID}, {"id_ana", std::nullopt}}) {
    SCOPED_TRACE(who);
    gateway->forget_requests();
    account::QueryItems query;
    if (grant) query = {{"expect_grant_id", *grant}};
    ASSERT_TRUE(send("DELETE", people + "/" + who, std::nullopt, query));
    auto logged = gateway->requests("drives/{id}/people/{identity}");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].target, people + "/" + who + (grant ? "?expect_grant_id=" + *grant : ""));
    EXPECT_TRUE(logged[0].body.empty());
  }
  gateway->forget_requests();
  // An empty JSON object still counts as a body and goes out as {}, where std::nullopt, as for
  // suspend, sends none at all.
  ASSERT_TRUE(send("POST", team + "/members/id_bo/revoke", json::object()));
  auto revoked = gateway->requests("orgs/{id}/members/{identity}/revoke");
  ASSERT_EQ(revoked.size(), 1u);
  EXPECT_EQ(revoked[0].body, "{}");
}

TEST_F(PeopleAtStandin, ThePagesServedMapThroughTheModel) {
  gateway->grant(drive, "id_bo", "edit");
  gateway->grant(drive, "id_gus", "view", "2027-05-01T00:00:00Z");
  const std::string other = org + "-plans";
  gateway->add_drive(org, other, "Plans", "added");
  // Gus is the only one granted Plans, with an earlier end than on Studio and a quarter second on
  // it; the roster checks at the end of the case rest on both.
  gateway->grant(other, "id_gus", "edit", "2027-04-01T00:00:00.250Z");

  const DrivePeople studio = DrivePeople::fromPage(drivePage(drive), std::chrono::system_clock::now());
  EXPECT_EQ(studio.whoCanOpen, WhoCanOpen::everyone);
  EXPECT_FALSE(studio.guestView);
  EXPECT_EQ(studio.you.id, "id_ana");
  EXPECT_EQ(studio.you.role, TeamRole::owner);
  std::map<std::string, PersonAccess> byID;
  for (const PersonAccess& p : studio.people) byID[p.id] = p;
  // Checked before the lookups, since operator[] would quietly add a blank person for a missing
  // id, and the checks below would then fail on its default fields.
  ASSERT_TRUE(byID.contains("id_ana") && byID.contains("id_bo") && byID.contains("id_gus"));
  EXPECT_TRUE(byID["id_ana"].isMe);
  // Ana was granted nothing on Studio; she is listed because she is the owner, and her source says
  // so.
  EXPECT_EQ(byID["id_ana"].source, PersonAccess::Source(PersonAccess::RunsTheTeam{}));
  EXPECT_EQ(byID["id_bo"].access, DriveAccess::edit);
  EXPECT_TRUE(std::holds_alternative<PersonAccess::Added>(byID["id_bo"].source));
  EXPECT_EQ(byID["id_gus"].role, TeamRole::guest);
  EXPECT_EQ(byID["id_gus"].ends, account::PeopleWire::parseDate(std::string("2027-05-01T00:00:00Z")));

  const auto teamPage = page<account::PeopleWire::OrgPage>(send("GET", "/v1/orgs/" + org + "/people", std::nullopt),
                                                           account::PeopleWire::readOrgPage);
  const std::vector<TeamMember> roster =
      teamMembersWithGrants(teamPage, {{drive, drivePage(drive)}, {other, drivePage(other)}});
  std::map<std::string, TeamMember> members;
  for (const TeamMember& m : roster) members[m.id] = m;
  ASSERT_EQ(members.size(), 3u);
  EXPECT_TRUE(members["id_ana"].you);
  EXPECT_EQ(members["id_ana"].role, "owner");
  // Comparing the whole map also shows that Plans, where Bo was granted nothing, adds no entry for
  // him.
  EXPECT_EQ(members["id_bo"].grants, (std::map<std::string, GrantLevel>{{drive, GrantLevel::edit}}));
  EXPECT_EQ(members["id_bo"].guestEnds, std::nullopt);
  EXPECT_EQ(members["id_gus"].name, "Gus Oyelaran");
  // Each drive gives one entry, with the level granted there. Of his ends, 2027-05-01 from Studio
  // and 2027-04-01T00:00:00.250Z from Plans, the second is the earlier and loses its 250 ms.
  EXPECT_EQ(members["id_gus"].grants,
            (std::map<std::string, GrantLevel>{{drive, GrantLevel::view}, {other, GrantLevel::edit}}));
  // The earlier of the Guest's two ends, whole seconds.
  EXPECT_EQ(members["id_gus"].guestEnds, account::PeopleWire::parseDate(std::string("2027-04-01T00:00:00Z")));
}

TEST_F(PeopleAtStandin, MakingAnAdminAsksForAFreshSignInOnceAndGoesAgainWithItsToken) {
  model = rig.make(gateway->base());
  model->setState(account::AccountState{account::AccountState::Session{session}});
  account::FreshSignIn& fresh = *rig.freshSignIn;
  fresh.setAccount(model.get());
  // The title of each question as it opens (its phases change it again while it is open).
  std::vector<std::string> titles;
  bool open = false;
  QObject::connect(&fresh, &account::FreshSignIn::askChanged, [&] {
    // A question is counted only as asking() goes from false to true, so titles.size() is the
    // number of times the person was asked, however often askChanged fires.
    if (fresh.asking() && !open) titles.push_back(fresh.titleText().toStdString());
    open = fresh.asking();
  });

  std::optional<Answer> answer;
  // The first PATCH carries the role alone and the gateway answers 403; changeRole then opens the
  // question instead of passing that answer on, so `answer` stays empty until the person signs in
  // or cancels.
  changeRole(side(), fresh, {org, "id_bo", "Bo", TeamRole::admin}, [&](Answer a) { answer = std::move(a); });
  ASSERT_TRUE(spinUntil([&] { return fresh.asking(); }));
  EXPECT_EQ(titles, std::vector<std::string>{"Sign in again to make Bo an Admin"});
  auto sent = gateway->requests("orgs/{id}/people/{identity}");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::parse(sent[0].body), json({{"role", "admin"}})) << "no token held yet";
  EXPECT_FALSE(answer) << "the change waits for the person";

  // The person signs in again in the browser, as Ana.
  const size_t count = rig.pagesOpened().size() + 1;
  fresh.startSignIn();
  const std::string url = rig.callbackFor(*gateway, count, "id_ana");
  ASSERT_FALSE(url.empty());
  model->handleCallback(url);
  ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(std::holds_alternative<Answer::Ok>(answer->value)) << answer->logToken();
  EXPECT_FALSE(fresh.asking());
  sent = gateway->requests("orgs/{id}/people/{identity}");
  // The gateway's record was not cleared since the change began, so it holds the refused PATCH and
  // its repeat.
  ASSERT_EQ(sent.size(), 2u);
  const std::optional<std::string> token = fresh.heldToken();
  ASSERT_TRUE(token);
  EXPECT_EQ(json::parse(sent[1].body), json({{"role", "admin"}, {"sign_in_token", *token}}));

  // Within the 480 s the held token goes with the first request, and nobody is asked.
  answer.reset();
  gateway->forget_requests();
  changeRole(side(), fresh, {org, "id_gus", "Gus", TeamRole::admin}, [&](Answer a) { answer = std::move(a); });
  ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(std::holds_alternative<Answer::Ok>(answer->value)) << answer->logToken();
  EXPECT_EQ(titles.size(), 1u);
  EXPECT_EQ(gateway->requests("orgs/{id}/people/{identity}").size(), 1u);

  // The person cancels the question: the change answers as the gateway did, and goes no further.
  rig.monotonic += seconds(480);
  // The rig's clock now stands a full 480 s further on, which is enough for the held token to
  // lapse, so the next change asks again.
  answer.reset();
  gateway->forget_requests();
  changeRole(side(), fresh, {org, "id_gus", "Gus", TeamRole::owner}, [&](Answer a) { answer = std::move(a); });
  ASSERT_TRUE(spinUntil([&] { return fresh.asking(); }));
  fresh.cancel();
  ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, Answer{Answer::Bare::freshSignIn});
  EXPECT_EQ(gateway->requests("orgs/{id}/people/{identity}").size(), 1u);

  for (const std::string& line : log.lines()) EXPECT_EQ(line.find(*token), std::string::npos) << line;
  // The two refusals are Bo's first PATCH and the one for Gus after the token lapsed; the PATCH
  // between them went with the held token and was accepted.
  EXPECT_EQ(log.matching("PATCH /v1/orgs/:id/people/:id answered 403 (no reason) while trying to <private>").size(), 2u);
}

TEST_F(PeopleAtStandin, ALinkThatStaysDownIsOfflineUnloggedAndKeepsWhatWasPicked) {
  account::testing::ScriptedLink down;
  down.script = {Err(account::GatewayRetry::AttemptError(account::GatewayRetry::Failed{
      account::GatewayRetry::TransportError{-1009, "URLError -1009"}, false}))};
  // Built by hand because side() carries the live link; session and logger are the same, so only
  // the link differs.
  PeopleSide offline{&context, down.link(), [this] { return std::optional(session); }, desktop::appLogger("people")};
  auto got = awaitResult<Answer>([&](auto done) {
    account::sendPeopleRequest(offline, "POST", "/v1/drives/" + drive + "/people",
                               addPeopleBody({"id_bo"}, DriveAccess::edit, std::nullopt), {}, kGone,
                               "add people to a drive", done);
  });
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, Answer{Answer::Bare::offline});
  // A lost connection leaves no line from the people logger, unlike the 403s of the sign-in case.
  EXPECT_TRUE(log.matching("pelkDrive[people]").empty());
  EXPECT_TRUE(gateway->requests("drives/{id}/people").empty());
  // The third argument is set into the middle of the offline sentence, and the success text does
  // not appear.
  EXPECT_EQ(answerOutcome(*got, "Added.", "Nobody was added."),
            SettingsOutcome::offline(
                "You\u2019re offline. Nobody was added. What you picked is kept, so try again when you\u2019re back."));
}

}  // namespace
}  // namespace pelk::app::views
