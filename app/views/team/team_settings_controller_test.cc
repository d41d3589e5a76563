// The organization tabs' controller over a recording service, the canned one and the live one at
// the gateway stand-in: a start state shown without asking, the failure and its one retry, a
// switched tab that drops its answer, who sees what, each edit and save with its sentence, and the
// count read again after a save, so the tab never contradicts the line it shows.
#include <gtest/gtest.h>

#include <memory>

#include "app/account/testing/at_standin.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/team_at_standin.h"
#include "app/services/settings/live/live_settings_service.h"
#include "app/services/settings/testing/fixture_settings_service.h"
#include "app/services/settings/testing/recording_settings_service.h"
#include "app/views/team/team_settings_controller.h"

namespace pelk::app::views {
namespace {

using account::testing::guiApp;
using account::testing::spinUntil;
using testing::FixtureSettingsService;
using testing::RecordingSettingsService;

// The storage limit is none, which means automatic, and the admins are left empty, which the Plan
// test relies on. Change a value here and the expected counts below change with it.
OrgSettings organization() {
  OrgSettings o;
  o.name = "Tidewater";
  o.defaults = OrgDefaults{WhoCanOpen::everyone, std::nullopt, 90};
  o.guestDevices = 1;
  o.policy = LinkPolicy{true, LinkAudience::anyone, 30, false, false};
  o.plan = "Team";
  return o;
}

// Nothing here says that a snapshot was ever loaded, and the offline line below depends on that.
SettingsContext looking(TeamRole role, bool online = true) {
  SettingsContext c;
  c.role = role;
  c.orgName = "Tidewater";
  c.signedIn = true;
  c.online = online;
  return c;
}

// Makes the view anew at each call. A part that is null comes out as an empty map whose values
// read as false, 0 or empty text, so an expected false means something only once the tab is
// loaded.
QVariantMap part(const TeamSettingsController& c, const char* name) { return c.view().value(name).toMap(); }

class OrgTab : public ::testing::Test {
 protected:
  void SetUp() override { guiApp(); }

  // Returns the tab before begin(), so a test can still set a start state. The service is held by
  // pointer and belongs to the caller.
  std::unique_ptr<TeamSettingsController> tab(SettingsService& service, TeamTab which, TeamRole role = TeamRole::owner,
                                              bool online = true) {
    auto c = std::make_unique<TeamSettingsController>();
    c->setService(&service);
    c->setContext(looking(role, online));
    c->setTab(QString::fromUtf8(rawValue(which).data(), static_cast<qsizetype>(rawValue(which).size())));
    return c;
  }
  // An ASSERT in a helper leaves only the helper. After a timeout the test itself goes on, and its
  // later checks fail too.
  void loaded(TeamSettingsController& c) {
    ASSERT_TRUE(spinUntil([&] { return c.view().value("phase").toString() == "loaded"; }, 10000));
  }

  RecordingSettingsService recording;
};

TEST_F(OrgTab, AStartStateShowsAtOnceAndAFailureAsksOnceOnTryAgain) {
  auto c = tab(recording, TeamTab::general);
  c->setStart(OrgState{OrgState::Loaded{organization()}});
  c->begin();
  EXPECT_EQ(c->view().value("phase").toString(), "loaded");
  // With a start state, begin() must not reach the service at all.
  EXPECT_TRUE(recording.organizationLoads.empty());

  auto failed = tab(recording, TeamTab::sharing);
  failed->setStart(OrgState{OrgState::Failed{"Sign in to see your organization\u2019s settings."}});
  failed->begin();
  EXPECT_EQ(failed->view().value("phase").toString(), "failed");
  EXPECT_EQ(failed->view().value("failed").toString(), "Sign in to see your organization\u2019s settings.");
  EXPECT_TRUE(recording.calls.empty());
  // A retry asks the service even though a start was given, because load() doesn't look at the
  // start.
  failed->retry();
  // The failure stays until the answer comes: no placeholder in between.
  EXPECT_EQ(failed->view().value("phase").toString(), "failed");
  // Comparing the whole list proves both that the retry asked and that it asked once.
  EXPECT_EQ(recording.calls, std::vector<std::string>{"loadOrganization"});
  ASSERT_TRUE(recording.answerOrganization(OrgState{OrgState::Loaded{organization()}}));
  EXPECT_EQ(failed->view().value("phase").toString(), "loaded");
}

TEST_F(OrgTab, EachNewTabLoadsFromThePlaceholderAndAGoneTabDropsItsAnswer) {
  auto general = tab(recording, TeamTab::general);
  general->begin();
  EXPECT_EQ(general->view().value("phase").toString(), "loading");
  // The load is still waiting: the recording service holds it until the test answers.
  EXPECT_EQ(recording.organizationLoads.size(), 1u);
  // Switched away while the load is in flight: the answer has no tab to go to.
  general.reset();
  auto sharing = tab(recording, TeamTab::sharing);
  sharing->begin();
  // This answers the oldest request, the one from the tab that has gone. Its callback finds the
  // QPointer null and returns, so the sharing tab must stay on loading.
  EXPECT_TRUE(recording.answerOrganization(OrgState{OrgState::Loaded{organization()}}));
  EXPECT_EQ(sharing->view().value("phase").toString(), "loading");
  sharing.reset();
  auto back = tab(recording, TeamTab::general);
  back->begin();
  EXPECT_EQ(back->view().value("phase").toString(), "loading");
  // Three tabs began, and each asked once. Nothing was carried over from one to the next.
  EXPECT_EQ(recording.calls, (std::vector<std::string>(3, "loadOrganization")));
}

TEST_F(OrgTab, WhoIsLookingDecidesWhatTheTabShows) {
  // Each row differs in what should matter: an Owner with no way to make a drive loses only the
  // card, an Owner on Sharing has no card because it belongs to General, and a Member gets
  // neither. The Guest's row is offline as well.
  const struct {
    TeamRole role;
    TeamTab tab;
    bool online, newDrive, runs, drivesCard;
  } cases[] = {
      {TeamRole::owner, TeamTab::general, true, true, true, true},
      {TeamRole::admin, TeamTab::general, true, true, true, true},
      {TeamRole::owner, TeamTab::general, true, false, true, false},
      {TeamRole::owner, TeamTab::sharing, true, true, true, false},
      {TeamRole::member, TeamTab::general, true, true, false, false},
      {TeamRole::guest, TeamTab::plan, false, true, false, false},
  };
  for (const auto& k : cases) {
    auto c = tab(recording, k.tab, k.role, k.online);
    // Set as a property because the member has no C++ setter.
    c->setProperty("newDriveGiven", k.newDrive);
    // An explicit loading start keeps the service out of it and shows that these fields are filled
    // before anything has loaded.
    c->setStart(OrgState{OrgState::Loading{}});
    c->begin();
    const QVariantMap v = c->view();
    SCOPED_TRACE(std::string(rawValue(k.role)) + " " + std::string(rawValue(k.tab)));
    EXPECT_EQ(v.value("runs").toBool(), k.runs);
    EXPECT_EQ(v.value("drivesCard").toBool(), k.drivesCard);
    EXPECT_EQ(v.value("offline").toBool(), !k.online);
    EXPECT_EQ(v.value("memberLine").toString(), "Tidewater\u2019s settings are for its Owner and Admins.");
    EXPECT_EQ(part(*c, "header").value("line").toString(), "Applies to everyone in Tidewater.");
  }
  // Never begun: the offline line comes from the context alone.
  auto offline = tab(recording, TeamTab::general, TeamRole::owner, false);
  EXPECT_EQ(offline->view().value("offlineLine").toString(), "Offline. Nothing loaded yet.");
}

TEST_F(OrgTab, AGuestCountSavedIsReadAgainSoTheTabShowsWhatItSays) {
  auto c = tab(recording, TeamTab::general);
  c->begin();
  // No guest count at all, as when the organization's answer couldn't be read. The tab then shows
  // 1, but Save stays off until the stepper is touched.
  OrgSettings unknown = organization();
  unknown.guestDevices.reset();
  ASSERT_TRUE(recording.answerOrganization(OrgState{OrgState::Loaded{unknown}}));
  EXPECT_EQ(part(*c, "general").value("guestCount").toLongLong(), 1);
  EXPECT_FALSE(part(*c, "general").value("saveGuestsEnabled").toBool());
  // Unknown at the organization: the stepper setting 1 again may be saved.
  c->setGuests(1);
  EXPECT_TRUE(part(*c, "general").value("saveGuestsEnabled").toBool());
  c->setGuests(3);
  // What the recording service will answer the next save with.
  recording.outcome = SettingsOutcome::done("Saved. A Guest may use 3 devices.");
  c->saveGuests();
  // The answer comes only after the call has returned, so the saving state can be seen here. While
  // it lasts, Save is off even though 3 differs from the loaded count.
  EXPECT_TRUE(c->view().value("saving").toBool());
  EXPECT_FALSE(part(*c, "general").value("saveGuestsEnabled").toBool());
  ASSERT_TRUE(spinUntil([&] { return !c->view().value("saving").toBool(); }, 10000));
  EXPECT_EQ(recording.guestLimits, std::vector<int64_t>{3});
  EXPECT_EQ(c->view().value("outcome").toMap().value("text").toString(), "Saved. A Guest may use 3 devices.");
  EXPECT_EQ(c->view().value("outcome").toMap().value("tone").toString(), "success");
  // Read again without the placeholder; the count follows the organization's answer.
  EXPECT_EQ(recording.organizationLoads.size(), 1u);
  // The one load counted above is the new one: the list holds requests still waiting, and the
  // first left it when it was answered. A state set back to loading would show up here as
  // "loading".
  EXPECT_EQ(c->view().value("phase").toString(), "loaded");
  // The edit of 3 was dropped with the save, so the 3 expected below can only come from this
  // answer.
  OrgSettings saved = organization();
  saved.guestDevices = 3;
  ASSERT_TRUE(recording.answerOrganization(OrgState{OrgState::Loaded{saved}}));
  EXPECT_EQ(part(*c, "general").value("guestCount").toLongLong(), 3);
  // A load doesn't touch the outcome, so the line outlives the reading.
  EXPECT_EQ(c->view().value("outcome").toMap().value("text").toString(), "Saved. A Guest may use 3 devices.");
}

// Started counts as succeeded, so its row clears the edit and loads again, as done would. Only the
// failed and offline rows keep the 4.
TEST_F(OrgTab, AnAnswerOtherThanDoneKeepsEveryEdit) {
  const SettingsOutcome answers[] = {
      SettingsOutcome::failed("That number can\u2019t be used. Nothing changed."),
      SettingsOutcome::offline("Not saved. You\u2019re offline. Your choice is kept."),
      SettingsOutcome::started("Saving\u2026"),
  };
  for (const SettingsOutcome& answer : answers) {
    SCOPED_TRACE(answer.text());
    // A new service for each row, so its count of loads starts from zero.
    RecordingSettingsService service;
    auto c = tab(service, TeamTab::general);
    c->setStart(OrgState{OrgState::Loaded{organization()}});
    c->begin();
    c->setGuests(4);
    service.outcome = answer;
    c->saveGuests();
    ASSERT_TRUE(spinUntil([&] { return !c->view().value("saving").toBool(); }, 10000));
    const bool cleared = answer.succeeded();
    // Cleared, the count falls back to the 1 in organization(), since the new load is left
    // unanswered. Kept, it is still the edited 4.
    EXPECT_EQ(part(*c, "general").value("guestCount").toLongLong(), cleared ? 1 : 4);
    // The start state meant no load at begin(), so a 1 here is the load that follows a success.
    EXPECT_EQ(service.organizationLoads.size(), cleared ? 1u : 0u);
    // Only a failure warns. Being offline and having started are both told quietly.
    EXPECT_EQ(c->view().value("outcome").toMap().value("tone").toString(),
              answer.kind() == SettingsOutcome::Failed ? "warning" : "quiet");
  }
}

TEST_F(OrgTab, TheGeneralTabsEditsFollowTheirRules) {
  FixtureSettingsService canned({});
  auto c = tab(canned, TeamTab::general);
  c->begin();
  loaded(*c);
  // A copy of this moment: the later edits don't show in it, which is why the saved name can be
  // read from it further down.
  QVariantMap g = part(*c, "general");
  EXPECT_FALSE(g.value("saveNameEnabled").toBool());
  // 70 letters go in and 64 stay: the text is cut as it is typed, not when it is saved.
  c->typeName(QString(70, QChar('a')));
  EXPECT_EQ(part(*c, "general").value("name").toString(), QString(64, QChar('a')));
  // Blanks alone differ from the saved name, yet can't be saved.
  c->typeName("  \t");
  EXPECT_FALSE(part(*c, "general").value("saveNameEnabled").toBool());
  c->typeName("harbour");
  // The mark follows the typed name before any save and is drawn as a capital.
  EXPECT_EQ(part(*c, "general").value("mark").toString(), "H");
  EXPECT_TRUE(part(*c, "general").value("saveNameEnabled").toBool());
  // Typing the saved name back still leaves an edit in place, but Save goes off because the two
  // are compared.
  c->typeName(QString::fromStdString(g.value("savedName").toString().toStdString()));
  EXPECT_FALSE(part(*c, "general").value("saveNameEnabled").toBool());

  // The sample's storage limit is automatic: 100 GB and back leaves no defaults bar.
  c->pickStorage(100);
  EXPECT_TRUE(part(*c, "general").value("defaultsBar").toBool());
  EXPECT_EQ(part(*c, "general").value("storageLabel").toString(), "100 GB");
  // An empty QVariant is what the automatic entry carries.
  c->pickStorage(QVariant());
  EXPECT_FALSE(part(*c, "general").value("defaultsBar").toBool());

  // A done save clears every edit, of other sections too.
  c->pickNewDrives("onlyAdded");
  // The canned organization has 3, so a 7 that survived the save would show in the checks below.
  c->setGuests(7);
  c->typeName("Harbour");
  // Only the defaults are sent. The guest count and the name were never saved, and still their
  // edits go.
  c->saveDefaults();
  // The edits are dropped in the same answer that sets the outcome, before the view is announced,
  // so the checks can follow at once.
  ASSERT_TRUE(spinUntil([&] { return c->view().value("outcome").isValid(); }, 10000));
  g = part(*c, "general");
  EXPECT_FALSE(g.value("defaultsBar").toBool());
  EXPECT_EQ(g.value("guestCount").toLongLong(), 3);
  EXPECT_EQ(g.value("name").toString(), g.value("savedName").toString());
}

TEST_F(OrgTab, WhatIsStillToComeIsDisabledWithItsSentence) {
  // The recording service marks what the live one does as coming soon.
  auto general = tab(recording, TeamTab::general);
  general->setStart(OrgState{OrgState::Loaded{organization()}});
  general->begin();
  const QVariantMap g = part(*general, "general");
  EXPECT_TRUE(g.value("renameSoon").toBool());
  EXPECT_FALSE(g.value("saveNameEnabled").toBool());
  // The viewer is an Owner, online and loaded, so nothing but the feature still to come can hold
  // this back.
  EXPECT_FALSE(g.value("changeMarkEnabled").toBool());
  EXPECT_EQ(g.value("markHelp").toString(), "Choosing the organization\u2019s mark arrives in a later version. Nothing changed.");
  EXPECT_TRUE(g.value("defaultsSoon").toBool());

  // The same organization seen by an Admin: only the role has changed.
  auto admin = tab(recording, TeamTab::general, TeamRole::admin);
  admin->setStart(OrgState{OrgState::Loaded{organization()}});
  admin->begin();
  EXPECT_EQ(part(*admin, "general").value("guestCaption").toString(), "Only the Owner changes this");
  EXPECT_FALSE(part(*admin, "general").value("owner").toBool());

  auto plan = tab(recording, TeamTab::plan);
  plan->setStart(OrgState{OrgState::Loaded{organization()}});
  plan->begin();
  QVariantMap p = part(*plan, "plan");
  EXPECT_EQ(p.value("planTitle").toString(), "Team plan");
  EXPECT_FALSE(p.value("hasAdmins").toBool());
  // Online, so it is off because billing is still to come. The offline case is checked on its own
  // at the end of this test.
  EXPECT_FALSE(p.value("billingEnabled").toBool());
  EXPECT_EQ(p.value("billingHelp").toString(), "Billing arrives on the web in a later version. Nothing was charged or changed.");
  EXPECT_EQ(p.value("transferHelp").toString(), "Transferring ownership arrives in a later version. Nobody\u2019s role changed.");
  // The controller doesn't hold the call back itself. It asks the service, whose answer is a quiet
  // line and not a warning.
  plan->openBilling();
  ASSERT_TRUE(spinUntil([&] { return plan->view().value("outcome").isValid(); }, 10000));
  EXPECT_EQ(plan->view().value("outcome").toMap().value("tone").toString(), "quiet");

  FixtureSettingsService canned({});
  // Being offline by the context doesn't stop the load: load() doesn't look at it, so the canned
  // organization still arrives.
  auto open = tab(canned, TeamTab::plan, TeamRole::owner, false);
  open->begin();
  loaded(*open);
  p = part(*open, "plan");
  EXPECT_TRUE(p.value("hasAdmins").toBool());
  // Offline: nothing to press, even with nothing coming soon.
  EXPECT_FALSE(p.value("transferEnabled").toBool());
  EXPECT_FALSE(p.value("billingEnabled").toBool());
}

TEST_F(OrgTab, TheSharingTabsEditIsDroppedWhenItComesBackOrIsSaved) {
  FixtureSettingsService canned({});
  auto c = tab(canned, TeamTab::sharing);
  c->begin();
  loaded(*c);
  EXPECT_EQ(part(*c, "sharing").value("summary").toString(),
            "External links: allowed \u00B7 View only \u00B7 Expire in 30 days or less");
  c->setAudience("team");
  EXPECT_TRUE(part(*c, "sharing").value("editing").toBool());
  // Back to the loaded audience, so the policy equals the loaded one and the edit disappears
  // without a cancel.
  c->setAudience("anyone");
  EXPECT_FALSE(part(*c, "sharing").value("editing").toBool());
  // The stored audience is still "anyone". Label, menu and summary must all follow the external
  // switch instead: the first entry, "Anyone with the link", is disabled.
  c->setExternal(false);
  QVariantMap s = part(*c, "sharing");
  EXPECT_EQ(s.value("audienceLabel").toString(), "Only people on the team");
  EXPECT_FALSE(s.value("audienceItems").toList().at(0).toMap().value("enabled").toBool());
  EXPECT_EQ(s.value("summary").toString(), "External links: off \u00B7 Links open only for the team");
  c->savePolicy();
  ASSERT_TRUE(spinUntil([&] { return c->view().value("outcome").isValid(); }, 10000));
  // A done save drops the edit, so the bar is gone whatever the new load brings.
  EXPECT_FALSE(part(*c, "sharing").value("editing").toBool());
  EXPECT_EQ(c->view().value("outcome").toMap().value("tone").toString(), "success");

  auto later = tab(recording, TeamTab::sharing);
  later->setStart(OrgState{OrgState::Loaded{organization()}});
  later->begin();
  later->setExternal(false);
  // The recording service answers that the policy is still to come. That isn't a success, so run()
  // keeps the edit and the switch stays where it was put.
  later->savePolicy();
  ASSERT_TRUE(spinUntil([&] { return later->view().value("outcome").isValid(); }, 10000));
  EXPECT_TRUE(part(*later, "sharing").value("soon").toBool());
  EXPECT_TRUE(part(*later, "sharing").value("editing").toBool());
  EXPECT_EQ(later->view().value("outcome").toMap().value("text").toString(),
            "The share-link policy arrives with share links, in a later version. Nothing changed.");
}

// ---- Through the live service at the gateway stand-in ----

class OrgTabAtStandin : public account::testing::AtStandin<OrgTabAtStandin> {
 public:
  static constexpr const char* kFolder = "team-settings-tab-at-standin";
  static void populate() { account::testing::addAnaAndBo(*gateway); }

 protected:
  void setUpCase() override {
    org = account::testing::newTeam(*gateway);
    auto s = rig.storedSession(*gateway, std::chrono::seconds(2592000), org);
    ASSERT_TRUE(s);
    // Kept in the fixture, since the lambdas hand it out each time the service asks.
    session = *s;
    LiveSettingsPieces p;
    p.disks = [](const std::optional<std::string>&) { return LocalDisks::Listing{}; };
    LiveControlPieces control;
    control.link = account::GatewayRetry::Link::live();
    // While `down` is set, an attempt fails as if there were no network, and nothing reaches the
    // gateway. Otherwise it is a real attempt.
    control.link.attempt = [this](const auto& r, const auto& cancel) -> account::GatewayRetry::AttemptResult {
      if (down) {
        return Err(account::GatewayRetry::AttemptError(account::GatewayRetry::Failed{
            account::GatewayRetry::TransportError{account::GatewayRetry::kNotConnectedToInternet, "offline"}, false}));
      }
      return account::GatewayRetry::liveAttempt(r, cancel);
    };
    // Each wait moves the link's own clock on, so an outage passes the retry cap at once.
    control.link.now = [this] { return clock.load(); };
    // Adds the seconds to the clock instead of sleeping. A cancelled wait answers false, so a
    // retry can still be stopped.
    control.link.wait = [this](double s, const account::CancelToken& cancel) {
      clock.fetch_add(s);
      return !cancel.cancelled();
    };
    control.vault = [this] { return std::optional(session); };
    control.signedIn = [this] { return std::optional(session); };
    // No drives, and no disks above: the organization tab needs neither.
    control.drives = [] { return std::vector<ListedDrive>{}; };
    p.control = std::move(control);
    service = std::make_unique<LiveSettingsService>(std::move(p));
  }
  // The service goes while the session, `down` and the clock are still there, because its lambdas
  // read them through the fixture.
  void TearDown() override { service.reset(); }

  // Returns only after the load has answered, so a fault set afterwards meets the save and not the
  // first read.
  std::unique_ptr<TeamSettingsController> general() {
    auto c = std::make_unique<TeamSettingsController>();
    c->setService(service.get());
    c->setContext(looking(TeamRole::owner));
    c->setTab("general");
    c->begin();
    EXPECT_TRUE(spinUntil([&] { return c->view().value("phase").toString() == "loaded"; }));
    return c;
  }
  // Rebuilt from what the page would see. Only the text is exact: any tone but success becomes
  // Failed, an offline answer included, so compare the sentence and not the kind.
  SettingsOutcome saved(TeamSettingsController& c) {
    c.saveGuests();
    EXPECT_TRUE(spinUntil([&] { return !c.view().value("saving").toBool(); }));
    const QVariantMap o = c.view().value("outcome").toMap();
    return SettingsOutcome(o.value("tone").toString() == "success" ? SettingsOutcome::Done : SettingsOutcome::Failed,
                           o.value("text").toString().toStdString());
  }

  account::testing::ModelRig rig;
  account::SignedIn session;
  std::string org;
  std::atomic<bool> down{false};
  std::atomic<double> clock{0};
  std::unique_ptr<LiveSettingsService> service;
};

TEST_F(OrgTabAtStandin, TheOwnerSavesTheGuestCountAndTheTabReadsItBack) {
  // A limit that does not read is unknown: the tab shows 1.
  gateway->set_fault("orgs/{id}/guest-mac-limit",
                     standin::Fault{standin::Fault::Kind::Status, 1, "", R"({"guest_mac_limit":"5"})", 200});
  // The limit arrives as the text "5" in an answer that is otherwise fine. It must not be taken
  // for the number 5.
  auto c = general();
  EXPECT_EQ(part(*c, "general").value("guestCount").toLongLong(), 1);
  EXPECT_FALSE(part(*c, "general").value("saveGuestsEnabled").toBool());
  c->setGuests(3);
  EXPECT_TRUE(part(*c, "general").value("saveGuestsEnabled").toBool());
  // Drops the reads made while loading, so the first request listed below is the save.
  gateway->forget_requests();
  EXPECT_EQ(saved(*c).text(), "Saved. A Guest may use 3 devices.");
  const auto sent = gateway->requests("orgs/{id}/guest-mac-limit");
  ASSERT_GE(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "PUT");
  // Compared as parsed JSON, so spacing doesn't matter, while an extra field or a 3 sent as text
  // would fail.
  EXPECT_EQ(nlohmann::json::parse(sent[0].body), nlohmann::json({{"limit", 3}}));
  // Read again: the count is the organization's 3, under the line that says so.
  ASSERT_TRUE(spinUntil([&] { return part(*c, "general").value("guestCount").toLongLong() == 3; }));
  // No edit is left after the save, so there is nothing more to send.
  EXPECT_FALSE(part(*c, "general").value("saveGuestsEnabled").toBool());
  // The last request is a read: the count was asked for again after the PUT, not just copied from
  // the edit.
  EXPECT_EQ(gateway->requests("orgs/{id}/guest-mac-limit").back().method, "GET");
}

TEST_F(OrgTabAtStandin, EachRefusalSaysWhyAndKeepsTheCount) {
  using K = standin::Fault::Kind;
  // Two answers from the gateway and one missing network. In all three the sentence must tell what
  // happened and the 4 must stay.
  const struct {
    std::optional<standin::Fault> fault;
    bool offline;
    const char* sentence;
  } rows[] = {
      {standin::Fault{K::Status, 1, "", "{}", 422}, false, "That number can\u2019t be used. Nothing changed."},
      {standin::Fault{K::Status, 1, "", "{}", 403}, false,
       "Only the Owner, on a device approved in this organization, changes this. Nothing changed."},
      {std::nullopt, true, "Not saved. You\u2019re offline. Your choice is kept."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.sentence);
    // Nothing set for the row before may meet this row's load.
    gateway->clear_faults();
    auto c = general();
    c->setGuests(4);
    if (r.fault) gateway->set_fault("orgs/{id}/guest-mac-limit", *r.fault);
    // Only the service's link notices this. The context still says online, so Save isn't disabled
    // and the save is really tried.
    down = r.offline;
    EXPECT_EQ(saved(*c).text(), r.sentence);
    // Back before the next row, whose own load needs the network.
    down = false;
    // The refused number is still there and can be sent again without typing it anew.
    EXPECT_EQ(part(*c, "general").value("guestCount").toLongLong(), 4);
    EXPECT_TRUE(part(*c, "general").value("saveGuestsEnabled").toBool());
  }
}

}  // namespace
}  // namespace pelk::app::views
