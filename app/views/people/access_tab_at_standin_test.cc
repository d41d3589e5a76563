// A drive's Access tab and its composer against the gateway stand-in through the live settings
// service, with Ana (the owner of a fresh "Team" each case, Bo a Member and Gus a Guest) signed in
// and a recording confirmation host: what the tab shows, each change as the gateway receives it,
// the busy line of each confirmation, the outcomes, and answers that come late.
#include <gtest/gtest.h>

#include <QObject>

#include "app/account/testing/at_standin.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/team_at_standin.h"
#include "app/views/people/drive_access_controller.h"
#include "app/views/people/testing/recording_people_asking.h"
#include "app/services/settings/live/live_settings_service.h"
#include "platform/desktop/testing/log_capture.h"

namespace pelk::app::views {
namespace {

using account::testing::spinUntil;
using nlohmann::json;
using std::chrono::seconds;
using testing::RecordingPeopleAsking;

// The live service, counting the people loads it has answered, so that a test can wait for a
// late one.
class CountingService : public LiveSettingsService {
 public:
  using LiveSettingsService::LiveSettingsService;
  // Goes up just before the page is handed on, within the same callback, so a wait on this count
  // returns only once the tab has been given that page too.
  int loadsAnswered = 0;
  void loadDrivePeople(const std::string& drive, std::function<void(const PeopleState&)> loaded) override {
    LiveSettingsService::loadDrivePeople(drive, [this, loaded = std::move(loaded)](const PeopleState& s) {
      ++loadsAnswered;
      loaded(s);
    });
  }
};

// A case puts its grants in at the gateway first and then calls open(), because open() loads the
// page as the gateway has it at that moment. A grant made after open() is a change the tab does
// not know of, which is how the conflict cases come about.
class AccessTabAtStandin : public account::testing::AtStandin<AccessTabAtStandin> {
 public:
  static constexpr const char* kFolder = "access-tab-at-standin";
  static void populate() {
    account::testing::addAnaAndBo(*gateway);
    account::testing::addGus(*gateway);
  }

 protected:
  // The order matters: the drive's id is built from the team's, and the session is stored for that
  // team. The session is checked before it is dereferenced, so a failed sign-in ends the set-up
  // here.
  void setUpCase() override {
    org = account::testing::newTeamWithGuest(*gateway);
    drive = org + "-studio";
    gateway->add_drive(org, drive, "Studio");
    auto s = rig.storedSession(*gateway, seconds(2592000), org);
    ASSERT_TRUE(s);
    session = *s;
  }
  // The tab was given a bare pointer to the service, so the tab has to go first.
  void TearDown() override {
    tab.reset();
    service.reset();
  }

  // Both session pieces hand out the same stored sign-in. The lambdas read the fixture's fields
  // when they are called, not when they are made, so the fixture must outlive the service that
  // holds them.
  LiveControlPieces control() {
    LiveControlPieces p;
    p.vault = [this] { return std::optional(session); };
    p.signedIn = [this] { return std::optional(session); };
    // Plans is listed in each case, but the gateway knows it only in the last one, which adds it
    // under this same id.
    p.drives = [this] {
      return std::vector<ListedDrive>{{drive, "Studio"}, {drive + "-b", "Plans"}};
    };
    return p;
  }
  // The tab on Studio, as Ana sees it, loaded.
  DriveAccessController& open(bool online = true) {
    // Service, facts and asking are in place before the drive's id is set. The wait at the end
    // gives a case rows to act on. If the page never loads, the phase it stopped at is printed.
    LiveSettingsPieces p;
    // An empty listing keeps the disks of the machine that runs the test out of the page.
    p.disks = [](const std::optional<std::string>&) { return LocalDisks::Listing{}; };
    p.control = control();
    service = std::make_unique<CountingService>(std::move(p));
    tab = std::make_unique<DriveAccessController>();
    tab->setService(service.get());
    studio.id = drive;
    studio.name = "Studio";
    studio.myAccess = DriveAccess::manage;
    context.role = TeamRole::owner;
    context.myName = "Ana";
    context.signedIn = true;
    // Being offline is only a fact told to the tab; the gateway still answers. An offline case
    // therefore shows that the tab itself holds a request back, not that the network refused it.
    context.online = online;
    tab->setFacts(studio, context);
    tab->setAsking(asking);
    tab->setDriveID(QString::fromStdString(drive));
    EXPECT_TRUE(spinUntil([&] { return phase() == "loaded"; })) << phase().toStdString();
    return *tab;
  }
  QString phase() const { return tab->view().value("phase").toString(); }
  // A person who is not listed gives an empty map: a title read from it matches no text and a flag
  // reads as false. Rows can thus be polled while a reload is under way.
  QVariantMap row(const QString& id) const {
    for (const QVariant& r : tab->rows()) {
      if (r.toMap().value("id") == id) return r.toMap();
    }
    return {};
  }
  // Neighbouring rows of one group count once, so groups A, A, B give A, B. A group that comes
  // back later is listed again (A, B, A stays three entries), so the comparison also catches rows
  // that are not kept together.
  std::vector<std::string> groupsInOrder() const {
    std::vector<std::string> out;
    for (const QVariant& r : tab->rows()) {
      const std::string g = r.toMap().value("group").toString().toStdString();
      if (out.empty() || out.back() != g) out.push_back(g);
    }
    return out;
  }
  // The sentence as the view draws it, empty when the view has no outcome. It can differ from the
  // controller's own outcome(): a conflict shown on the change card is held there but not drawn
  // here.
  QString outcome() const { return tab->view().value("outcome").toMap().value("sentence").toString(); }
  bool answered() const { return !!tab->outcome(); }
  // Confirms the question up now and waits for the change it confirmed to answer.
  void confirmAndWait() {
    // The count is taken before the answer, in case the change is dismissed during answer()
    // itself. The wait ends when the confirmation comes down; the reload that follows may still be
    // on its way, so cases wait again for the row they expect.
    ASSERT_TRUE(asking->waiting());
    const int before = asking->dismissed;
    asking->answer(ConfirmAnswer::verb);
    ASSERT_TRUE(spinUntil([&] { return asking->dismissed > before; }));
  }
  // A request without a body gives a null value, since parsing an empty text would throw.
  static json parsed(const standin::Logged& l) { return l.body.empty() ? json() : json::parse(l.body); }

  desktop::testing::LogCapture log;
  std::string org, drive;
  account::testing::ModelRig rig;
  account::SignedIn session;
  DriveSettings studio;
  SettingsContext context;
  // Made anew with each case's fixture object, so the questions, busy lines and dismissals it
  // records start from none. The last case relies on that when it waits for exactly one dismissal.
  std::shared_ptr<RecordingPeopleAsking> asking = std::make_shared<RecordingPeopleAsking>();
  std::unique_ptr<CountingService> service;
  std::unique_ptr<DriveAccessController> tab;
};

// The first card counts Ana, Bo and Gus. The second counts one fewer: Bo has no grant of his own
// here, while Gus has one and Ana gets in because she runs the team.
TEST_F(AccessTabAtStandin, AnOwnersTabShowsWhoCanOpenItAndTheGroupsInOrder) {
  gateway->grant(drive, "id_gus", "view");
  open();
  const QVariantList cards = tab->view().value("whoCards").toList();
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(cards[0].toMap().value("title"), "Everyone on the team");
  EXPECT_TRUE(cards[0].toMap().value("selected").toBool());
  EXPECT_TRUE(cards[0].toMap().value("chooses").toBool());
  EXPECT_EQ(cards[0].toMap().value("countLine"), "3 people today");
  EXPECT_EQ(cards[0].toMap().value("names").toStringList(), (QStringList{"Ana", "Bo", "Gus Oyelaran"}));
  EXPECT_EQ(cards[1].toMap().value("countLine"), "2 people today");
  EXPECT_EQ(cards[1].toMap().value("tip"), "Change to Only people I add");
  EXPECT_EQ(groupsInOrder(), (std::vector<std::string>{"Always, because they run the team", "Everyone on the team",
                                                       "Guests"}));
  EXPECT_EQ(tab->view().value("peopleTitle"), "3 people");
  EXPECT_EQ(row("id_gus").value("levelTitle"), "Can view");
  EXPECT_FALSE(tab->view().contains("notice"));
}

// Picking a level only opens the change card, saving only asks, and the request goes out after the
// verb. The checks follow those three steps in turn.
TEST_F(AccessTabAtStandin, ALevelChangeIsConfirmedSentWithItsGrantAndShownReloaded) {
  const std::string grant = gateway->grant(drive, "id_bo", "edit");
  open();
  tab->pickLevel("id_bo", "view");
  ASSERT_TRUE(tab->change());
  EXPECT_EQ(tab->view().value("change").toMap().value("verb"), QString::fromStdString(tab->change()->card.verb));
  // Cleared just before saving, so that both the empty log ahead of the verb and the single
  // request after it speak of this save alone.
  gateway->forget_requests();
  tab->saveChange();
  ASSERT_EQ(asking->asked.size(), 1u);
  EXPECT_EQ(asking->asked[0], SettingsConfirm::changeAccess("Bo", "Studio", DriveAccess::edit, DriveAccess::view));
  EXPECT_TRUE(gateway->requests("drives/{id}/people/{identity}").empty());  // nothing before the verb
  confirmAndWait();
  EXPECT_EQ(asking->busy, std::vector<std::string>{"Saving\u2026"});
  const auto patches = gateway->requests("drives/{id}/people/{identity}");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(patches[0].method, "PATCH");
  // The change names the grant the page was loaded with. That is what lets the gateway notice that
  // somebody else has replaced it in the meantime.
  EXPECT_EQ(parsed(patches[0]).value("expect_grant_id", ""), grant);
  EXPECT_EQ(parsed(patches[0]).value("level", ""), "view");
  // The new level arrives with the reload after the answer, so it needs a wait of its own.
  ASSERT_TRUE(spinUntil([&] { return row("id_bo").value("levelTitle") == "Can view"; }));
  EXPECT_FALSE(tab->change());
  EXPECT_FALSE(tab->busy());
  EXPECT_EQ(tab->outcome()->kind(), SettingsOutcome::Done);
}

// The second grant is made behind the tab's back, so the saved change still names the first one
// and is refused.
TEST_F(AccessTabAtStandin, AGrantChangedMeanwhileReopensTheCardOnTheFreshPersonWithTheConflict) {
  gateway->grant(drive, "id_bo", "edit");
  open();
  tab->pickLevel("id_bo", "view");
  gateway->grant(drive, "id_bo", "manage");  // someone else, meanwhile
  tab->saveChange();
  confirmAndWait();
  // The card was already open before saving, so waiting for the card alone would end too early.
  // Its note is what only the conflict brings.
  ASSERT_TRUE(spinUntil([&] { return tab->change() && tab->change()->card.note; }));
  // The person is the reloaded one, now at manage, while the level picked before stays at view.
  // The owner can save again from the true starting point without picking anew.
  EXPECT_EQ(tab->change()->person.access, DriveAccess::manage);
  EXPECT_EQ(tab->change()->to, DriveAccess::view);
  EXPECT_EQ(*tab->change()->card.note, tab->outcome()->text());
  EXPECT_EQ(tab->outcome()->kind(), SettingsOutcome::Conflict);
  // The conflict is the card's note, not a line under the cards.
  EXPECT_FALSE(tab->view().value("outcome").isValid());
  EXPECT_EQ(tab->view().value("change").toMap().value("note"), QString::fromStdString(*tab->change()->card.note));
}

TEST_F(AccessTabAtStandin, OnlyPeopleIAddNamesWhoLoseAccessAndSendsThePut) {
  open();
  tab->choose("everyone");  // already in force
  EXPECT_TRUE(asking->asked.empty());
  tab->choose("onlyAdded");
  ASSERT_EQ(asking->asked.size(), 1u);
  // Bo is named as losing access because only the team rule lets him in; this case gives him no
  // grant.
  EXPECT_EQ(asking->asked[0],
            SettingsConfirm::changeWhoCanOpen("Studio", WhoCanOpen::onlyAdded, {"Bo"}, "Ana", {}))
      << asking->asked[0].title << " / " << asking->asked[0].body;
  gateway->forget_requests();
  confirmAndWait();
  EXPECT_EQ(asking->busy, std::vector<std::string>{"Changing\u2026"});
  const auto puts = gateway->requests("drives/{id}/who-can-open");
  ASSERT_EQ(puts.size(), 1u);
  // The whole body is compared, so a field too many fails as well. The choice is called onlyAdded
  // in the tab and "added" on the wire.
  EXPECT_EQ(parsed(puts[0]), json({{"who_can_open", "added"}}));
  // value(1) gives an invalid variant when the list is shorter, so polling during the reload reads
  // as not selected instead of going out of range.
  ASSERT_TRUE(spinUntil([&] {
    return tab->view().value("whoCards").toList().value(1).toMap().value("selected").toBool();
  }));
}

// One call serves both ways: suspend() asks to suspend or to undo according to the person's
// present state. The row has to read suspended before the second call, or the wrong question would
// come up.
TEST_F(AccessTabAtStandin, SuspendingAndRestoringShowTheirBusyLines) {
  gateway->grant(drive, "id_bo", "edit");
  open();
  ASSERT_EQ(row("id_bo").value("suspendTitle"), "Suspend\u2026");
  tab->suspend("id_bo");
  EXPECT_EQ(asking->asked.back(), SettingsConfirm::suspend("Bo"));
  confirmAndWait();
  ASSERT_TRUE(spinUntil([&] { return row("id_bo").value("suspended").toBool(); }));
  EXPECT_EQ(row("id_bo").value("suspendTitle"), "Undo suspend\u2026");
  tab->suspend("id_bo");
  EXPECT_EQ(asking->asked.back(), SettingsConfirm::undoSuspend("Bo"));
  confirmAndWait();
  EXPECT_EQ(asking->busy, (std::vector<std::string>{"Suspending\u2026", "Restoring\u2026"}));
  ASSERT_TRUE(spinUntil([&] { return !row("id_bo").value("suspended").toBool(); }));
}

TEST_F(AccessTabAtStandin, RemovingAsksWithTheTeamStillReachingAndSendsTheGrant) {
  const std::string grant = gateway->grant(drive, "id_bo", "view");
  open();
  tab->remove("id_bo");
  ASSERT_EQ(asking->asked.size(), 1u);
  // The last argument says that Bo still reaches the drive through the team once his own grant is
  // gone.
  EXPECT_EQ(asking->asked[0], SettingsConfirm::removeFromDrive("Bo", "Studio", true));
  gateway->forget_requests();
  confirmAndWait();
  EXPECT_EQ(asking->busy, std::vector<std::string>{"Removing\u2026"});
  const auto deletes = gateway->requests("drives/{id}/people/{identity}");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].method, "DELETE");
  // A removal carries the grant it expects in the query, where a level change carries it in the
  // body.
  EXPECT_NE(deletes[0].target.find("expect_grant_id=" + grant), std::string::npos) << deletes[0].target;
}

// The refusal comes before any question: nothing is asked, no retry is offered, and the gateway,
// though it could answer, sees no request.
TEST_F(AccessTabAtStandin, RemovingOfflineSaysSoAndSendsNothing) {
  gateway->grant(drive, "id_bo", "view");
  open(/*online=*/false);
  gateway->forget_requests();
  tab->remove("id_bo");
  EXPECT_TRUE(asking->asked.empty());
  EXPECT_EQ(outcome(), "Can\u2019t remove access while you\u2019re offline. Nothing changed.");
  EXPECT_EQ(tab->view().value("outcome").toMap().value("tone"), "quiet");
  EXPECT_FALSE(tab->retryOffered());
  EXPECT_TRUE(gateway->requests("drives/{id}/people/{identity}").empty());
}

// ---- The composer ----

TEST_F(AccessTabAtStandin, TheComposerFindsPicksAndAddsInPickOrder) {
  open();
  tab->openComposer();
  AddPeopleController* c = tab->composer();
  ASSERT_TRUE(c);
  // The blanks around the text and, further down, the capitals of "GUS" must not matter to the
  // search.
  c->setSearch("  bo ");
  QVariantList matches = c->view().value("matches").toList();
  ASSERT_EQ(matches.size(), 1);
  EXPECT_EQ(matches[0].toMap().value("id"), "id_bo");
  c->setSearch("");
  matches = c->view().value("matches").toList();
  // Those who can be picked first, then Ana herself.
  ASSERT_EQ(matches.size(), 3);
  EXPECT_EQ(matches[2].toMap().value("blocked"), "That\u2019s you");
  c->setSearch("GUS");
  // Takes Gus and empties the search text, so the next pick starts from the full list.
  c->pickFirstMatch();
  EXPECT_EQ(c->picked(), std::vector<std::string>{"id_gus"});
  EXPECT_EQ(c->search(), "");
  c->pick("id_bo");
  EXPECT_TRUE(c->view().value("pickedHasGuest").toBool());
  EXPECT_EQ(c->view().value("addTitle"), "Add 2 people");
  c->setLevel("view");
  c->setEnds(0);  // 30 days
  gateway->forget_requests();
  c->confirmAdd();
  ASSERT_EQ(asking->asked.size(), 1u);
  confirmAndWait();
  EXPECT_EQ(asking->busy, std::vector<std::string>{"Adding\u2026"});
  // The Member without an end first, then the Guest with hers.
  const auto posts = gateway->requests("drives/{id}/people");
  // The list reload after the add uses the same path, so only the POSTs are counted.
  std::vector<json> bodies;
  for (const auto& p : posts) {
    if (p.method == "POST") bodies.push_back(parsed(p));
  }
  // Gus was picked first, yet Bo's request leads: those without an end go before the Guests.
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]["identity_ids"], json({"id_bo"}));
  EXPECT_TRUE(bodies[0]["expires_at"].is_null());
  EXPECT_EQ(bodies[1]["identity_ids"], json({"id_gus"}));
  EXPECT_TRUE(bodies[1]["expires_at"].is_string());
  // The composer goes when the add has succeeded; the level shows only after the list has
  // reloaded. Both are waited for, since the checks below read the reloaded page.
  ASSERT_TRUE(spinUntil([&] { return !tab->adding() && row("id_bo").value("levelTitle") == "Can view"; }));
  EXPECT_EQ(outcome(), "Added. Bo can open Studio at Can view. Added. Gus Oyelaran can open Studio at Can view.");
  EXPECT_FALSE(tab->retryOffered());
  // At the gateway, Bo's grant runs without an end.
  const DrivePeople* page = &std::get<PeopleState::Loaded>(tab->people().value).people;
  auto bo = std::ranges::find_if(page->people, [](const PersonAccess& p) { return p.id == "id_bo"; });
  ASSERT_NE(bo, page->people.end());
  EXPECT_FALSE(bo->ends);
  auto gus = std::ranges::find_if(page->people, [](const PersonAccess& p) { return p.id == "id_gus"; });
  ASSERT_NE(gus, page->people.end());
  EXPECT_TRUE(gus->ends);
}

TEST_F(AccessTabAtStandin, OneAddedReadsItsSentenceAndDeleteDropsTheLastChip) {
  open();
  tab->openComposer();
  AddPeopleController* c = tab->composer();
  ASSERT_TRUE(c);
  c->pick("id_bo");
  c->pick("id_gus");
  // The last pick goes first, so Gus leaves and Bo stays. With no Guest left, the add below is a
  // single request and its sentence stands once.
  EXPECT_TRUE(c->deleteBackward());
  EXPECT_EQ(c->picked(), std::vector<std::string>{"id_bo"});
  c->setSearch("x");
  EXPECT_FALSE(c->deleteBackward());  // the key edits the text
  c->setSearch("");
  EXPECT_EQ(c->view().value("level"), "edit");
  c->confirmAdd();
  confirmAndWait();
  ASSERT_TRUE(spinUntil([&] { return !tab->adding(); }));
  EXPECT_EQ(outcome(), "Added. Bo can open Studio at Can edit.");
}

// ---- Answers that come late ----

standin::Fault delayed(int ms, const std::string& onlyWith = "") {
  standin::Fault f;
  f.kind = standin::Fault::Kind::Delay;
  // One use only: the first request is held up and the next on that path answers at once, which is
  // how a later answer can overtake an earlier one.
  f.times = 1;
  f.delay_ms = ms;
  f.only_with = onlyWith;
  return f;
}

// The slow reload was read while Gus still had his grant and answers after the removal's own
// reload. Its older page must not replace the newer one.
TEST_F(AccessTabAtStandin, AReloadThatAnswersAfterARemovalsOwnDoesNotPutThePersonBack) {
  gateway->grant(drive, "id_gus", "view");
  open();
  tab->openComposer();
  ASSERT_TRUE(tab->composer());
  // The composer's reload is slow; the removal and its own reload go meanwhile.
  gateway->set_fault("drives/{id}/people", delayed(1500));
  const int before = service->loadsAnswered;
  tab->composer()->reloadTeam();
  ASSERT_TRUE(spinUntil([&] { return gateway->requests("drives/{id}/people").size() > 0; }));
  tab->closeComposer();
  ASSERT_EQ(row("id_gus").value("levelTitle"), "Can view");
  tab->remove("id_gus");
  confirmAndWait();
  // Both answers are awaited, the removal's reload and the slow one. Checking after the first
  // would pass without the late page ever having arrived.
  ASSERT_TRUE(spinUntil([&] { return service->loadsAnswered == before + 2; }));
  // The stand-in lists every member of the team; Gus stays without his grant.
  EXPECT_EQ(row("id_gus").value("levelTitle"), "No access");
}

TEST_F(AccessTabAtStandin, AConflictThatAnswersAfterTheTabMovedToAnotherDriveOpensNoCard) {
  const std::string plans = drive + "-b";
  gateway->add_drive(org, plans, "Plans");
  gateway->grant(drive, "id_bo", "edit");
  gateway->grant(plans, "id_bo", "edit");
  open();
  tab->pickLevel("id_bo", "view");
  gateway->grant(drive, "id_bo", "manage");  // so the change answers 409
  gateway->set_fault("drives/{id}/people/{identity}", delayed(1000));
  tab->saveChange();
  // Answered directly, because confirmAndWait() would wait for the change to finish, and the tab
  // has to move while it is still under way.
  asking->answer(ConfirmAnswer::verb);
  // Once the gateway has the request, moving the tab can no longer keep it from being sent.
  ASSERT_TRUE(spinUntil([&] { return !gateway->requests("drives/{id}/people/{identity}").empty(); }));
  // Over to Plans, where Bo is too, before the answer comes.
  DriveSettings other = studio;
  other.id = plans;
  other.name = "Plans";
  tab->setFacts(other, context);
  tab->setDriveID(QString::fromStdString(plans));
  // The confirmation comes down even though the drive it was about is no longer shown.
  ASSERT_TRUE(spinUntil([&] { return asking->dismissed == 1; }));
  ASSERT_TRUE(spinUntil([&] { return phase() == "loaded" && !row("id_bo").isEmpty(); }));
  EXPECT_FALSE(tab->busy());
  EXPECT_FALSE(tab->change());
  EXPECT_FALSE(tab->outcome());
  // Bo's own level on Plans; his level on Studio is manage by now, so a mix-up of the two would
  // show here.
  EXPECT_EQ(row("id_bo").value("levelTitle"), "Can edit");
  // Still the one request for Studio: the late conflict sent nothing for Plans.
  EXPECT_EQ(gateway->requests("drives/{id}/people/{identity}").size(), 1u);
}

}  // namespace
}  // namespace pelk::app::views
