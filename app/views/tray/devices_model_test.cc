// The devices model against the gateway stand-in: its lists and their failures, the sign-outs and
// revokes behind their answers, renaming this device, an outage on a link whose clock the test
// moves, and leaving this device on a real Secret Service with the daemon's agent under the
// project's supervisor (those cases run in a child on a private bus: a process's bus is fixed when
// it starts).
#include "app/models/devices_model.h"
#include "app/views/tray/devices_panel_feed.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/account/signed_in.h"
#include "app/account/testing/at_standin.h"
#include "app/account/testing/memory_keychain.h"
#include "app/account/testing/qt_loop.h"
#include "app/account/testing/scripted_link.h"
#include "app/spine/agents/testing/supervisor_pid.h"
#include "app/spine/tokens/in_process_notices.h"
#include "app/spine/tokens/spend_check.h"
#include "platform/desktop/keychain.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/desktop/testing/secret_service_bus.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::app::views {
namespace {

namespace ControlPlane = account::ControlPlane;
using account::GatewayRetry::Link;
using account::testing::spinUntil;
using desktop::testing::LogCapture;
using spine::Safeguard::Action;
using spine::Safeguard::Kind;

// Expected wording, compared with the model's text in full, so a change of wording there must be
// made here too. kSignIn is also what the note falls back to once this device has left with
// nothing owed.
constexpr const char* kSignIn = "Sign in to see your devices.";
constexpr const char* kWaiting = "Your devices show up here once this device is approved.";
constexpr const char* kSignedOut = "You're signed out, and your files weren't touched.";
constexpr const char* kRevoked = "This device is revoked, and your files weren't touched.";

// A 32-byte key in Base64, different at every call.
std::string newKey() {
  // The counter goes into the first byte alone and the other 31 stay 'k', so a process has 256
  // distinct keys to give. arrangeTeam takes six for a team, two for each of its three devices.
  static int made = 0;
  std::string raw(32, 'k');
  raw[0] = char(++made);
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes become four characters. For 32 bytes that is ten full groups and a last one at i =
  // 30 holding two bytes, so the result has 44 characters and ends in a single '='.
  for (size_t i = 0; i < raw.size(); i += 3) {
    // The cast to uint8_t comes before the widening: where char is signed, a first byte of 128 or
    // more would otherwise spread ones over the upper bits.
    uint32_t n = uint32_t(uint8_t(raw[i])) << 16;
    if (i + 1 < raw.size()) n |= uint32_t(uint8_t(raw[i + 1])) << 8;
    if (i + 2 < raw.size()) n |= uint32_t(uint8_t(raw[i + 2]));
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += i + 1 < raw.size() ? alphabet[(n >> 6) & 63] : '=';
    out += i + 2 < raw.size() ? alphabet[n & 63] : '=';
  }
  return out;
}

// A team of its own at the stand-in, for each call: Ana (its owner) with this computer and another
// of hers, and Bo (a member) with his, all approved in it. The people are new each time too, so
// their lists hold nothing an earlier case made.
struct Team {
  std::string org;
  std::string ana, bo;  // identity ids
  std::string thisMac, otherMac, boMac;
  std::string token;  // this computer's device session
};

// Builds from the bottom up, because each step uses ids from an earlier one: people, organisation,
// memberships, devices, sessions. The two flags decide whether a later sign-out of that device has
// a session to end, which changes what the model says about it.
Team arrangeTeam(standin::Standin& gateway, bool otherSignedIn, bool boSignedIn) {
  static int made = 0;
  const std::string n = std::to_string(++made);
  Team t;
  t.ana = "id_ana_" + n;
  t.bo = "id_bo_" + n;
  gateway.add_person({t.ana, "ana" + n + "@example.test", std::string("Ana"), {}, {}, {}, std::string("ws_ana")});
  gateway.add_person({t.bo, "bo" + n + "@example.test", std::string("Bo"), {}, {}, {}, {}});
  t.org = "org-team-" + n;
  gateway.add_org(t.org, "Team");
  gateway.add_member(t.org, t.ana, "owner");
  gateway.add_member(t.org, t.bo, "member");
  // Adds an approved device with fresh keys and returns its id. It captures the team by reference
  // and reads t.org, so it may be called only after the organisation has its id.
  auto device = [&](const std::string& who, const std::string& name, const std::string& lastActive) {
    standin::AppDevice d;
    d.identity_id = who;
    d.name = name;
    d.public_key = newKey();
    d.signing_key = newKey();
    d.approved_in = {t.org};
    d.last_active = lastActive;
    d.created_at = "2026-01-01T00:00:00Z";
    return gateway.add_device(d);
  };
  // The activity dates fall from June to April, the same order in which the load case expects the
  // three names.
  t.thisMac = device(t.ana, "Ana's computer", "2026-06-01T00:00:00Z");
  t.otherMac = device(t.ana, "Ana's laptop", "2026-05-01T00:00:00Z");
  t.boMac = device(t.bo, "Bo's desktop", "2026-04-01T00:00:00Z");
  // This computer gets a session whatever the flags say, since its token is the bearer for the
  // model's requests. The sessions opened below for the other two are not kept: they need only
  // exist.
  t.token = gateway.open_session(t.thisMac, t.org);
  if (otherSignedIn) gateway.open_session(t.otherMac, t.org);
  if (boSignedIn) gateway.open_session(t.boMac, t.org);
  return t;
}

// The signed-in record as the vault holds it. Gateway, token and device id follow the arguments;
// identity and organisation are fixed text that does not follow the numbered team, so a case that
// needs the real ids takes them from Team.
account::SignedIn record(const std::string& gateway, const std::string& token, const std::string& deviceID) {
  account::SignedIn r;
  r.gateway = gateway;
  r.identityID = "id_ana";
  r.email = "ana@example.test";
  r.deviceID = deviceID;
  r.orgID = "org";
  r.orgName = "Team";
  r.role = "owner";
  r.token = token;
  r.sessionID = "session";
  // Thirty days ahead, so the session cannot run out during a case.
  r.expiresAt = std::chrono::system_clock::now() + std::chrono::hours(24 * 30);
  r.webSession = "ws_ana";
  return r;
}

// One call of onGatewayAnswer: the token the request went out with and the HTTP status it came
// back with.
struct Answered {
  std::string token;
  long status;
};

// A model over a vault and the test's recorders of its four closures.
struct Rig {
  // The default agent manager has /bin/false as its supervisor program, so a case that does not
  // pass a real one cannot restart anything.
  Rig(account::KeychainSecrets vault, Link link = Link::live(), spine::AgentManager agents = {"/bin/false", {}, ""})
      : model(DevicesServices{std::move(vault), std::move(link), std::move(agents)}) {
    // The closures hold this Rig's address, so it must stay where it was built: on the stack, or
    // behind a unique_ptr as in the case that ends it early.
    model.onGatewayAnswer = [this](const std::string& token, long status, const std::string&) {
      answers.push_back({token, status});
    };
    model.onLeft = [this](const std::string& sentence) { left.push_back(sentence); };
    model.isWaiting = [this] { return waiting; };
    model.owedBytes = [this] { return owed; };
    // The changed signal also covers changes that leave the note alone, so a note is recorded only
    // when it differs from the last one. Since shown starts empty, an empty first note leaves no
    // entry, while a note that is cleared later does.
    QObject::connect(&model, &DevicesModel::changed, [this] {
      if (model.note() == shown) return;
      shown = model.note();
      notes.push_back(shown);
    });
  }
  // A refresh and the load it starts, to its end.
  void load() {
    // A refresh that finds no session starts nothing, and the wait then ends at once. A failed
    // ASSERT returns from this helper but not from the case that called it.
    model.refresh();
    ASSERT_TRUE(spinUntil([&] { return !model.working(); }));
  }
  // Waits for the action that was just started.
  void settle() { ASSERT_TRUE(spinUntil([&] { return !model.working(); })); }
  // Finds a device in the model's current list. The reference is to an element of that list, so
  // look it up again after a load and do not hold it across one. An unknown id fails the case
  // without stopping it and yields an empty device.
  const ControlPlane::Device& device(const std::string& id) {
    static ControlPlane::Device none;
    for (const auto& d : model.devices())
      if (d.id == id) return d;
    ADD_FAILURE() << "no device " << id;
    return none;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& d : model.devices()) out.push_back(d.name);
    return out;
  }

  DevicesModel model;
  std::vector<Answered> answers;
  std::vector<std::string> left;
  std::vector<std::string> notes;  // every change of the note
  std::string shown;
  // The closures read waiting and owed when the model asks, so a case may set them after the Rig
  // is built.
  bool waiting = false;
  uint64_t owed = 0;
};

// Gives each case a new team and a new in-memory keychain holding this computer's session. The
// vault given to a Rig and the one here work on the same keychain, so a case can change or remove
// the session under a live model and see what the next refresh makes of it.
class DevicesModelAtStandin : public account::testing::AtStandin<DevicesModelAtStandin> {
 public:
  static constexpr const char* kFolder = "devices-model";
  // Cy has no device, which makes her sign-in token the one for an account with an empty list.
  static void populate() { gateway->add_person({"id_cy", "cy@example.test", std::string("Cy"), {}, {}, {}, {}}); }

 protected:
  void setUpCase() override {
    team = arrangeTeam(*gateway, false, false);
    keep(record(gateway->base(), team.token, team.thisMac));
  }
  // Saving again replaces the stored session. Cases use this to renew the token or to change which
  // device the model believes it is.
  void keep(const account::SignedIn& r) { ASSERT_TRUE(r.save(vault).ok()); }
  size_t sent(const std::string& route) { return gateway->requests(route).size(); }

  // Held beside the vault so that a case can make removals fail. It must be declared first,
  // because the vault is built from it.
  std::shared_ptr<account::testing::MemoryKeychain> keychain = std::make_shared<account::testing::MemoryKeychain>();
  account::KeychainSecrets vault{keychain};
  Team team;
};

TEST_F(DevicesModelAtStandin, LoadsBothListsWithTheSessionsBearer) {
  Rig rig(vault);
  rig.load();
  // Bo's desktop is in the list although Ana is signed in: the list covers the organisation and
  // not one person's devices.
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"Ana's computer", "Ana's laptop", "Bo's desktop"}));
  ASSERT_EQ(rig.model.orgs().size(), 1u);
  EXPECT_EQ(rig.model.orgs()[0], (ControlPlane::Org{team.org, "Team", "owner"}));
  EXPECT_EQ(rig.model.note(), "");
  // The configuration is drawn from the stored record: its gateway, its token and its device id.
  EXPECT_EQ(rig.model.config(), (ControlPlane::Config{gateway->base(), team.token, team.thisMac}));
  EXPECT_EQ(rig.model.orgName(team.org), "Team");
  // An id that is not among the loaded organisations gets a general phrase instead of the bare id.
  EXPECT_EQ(rig.model.orgName(std::string("org-elsewhere")), "another organization");
  for (const char* route : {"devices", "orgs"}) {
    auto requests = gateway->requests(route);
    ASSERT_EQ(requests.size(), 1u) << route;
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer " + team.token);
  }
  // Both list answers reached the account model's hook.
  ASSERT_EQ(rig.answers.size(), 2u);
  // The two lists may answer in either order, so both entries are held to the same expectation.
  for (const auto& a : rig.answers) {
    EXPECT_EQ(a.token, team.token);
    EXPECT_EQ(a.status, 200);
  }
}

TEST_F(DevicesModelAtStandin, WithoutASessionTheListsEmptyAndTheNoteSaysWhy) {
  struct Case {
    bool waiting;
    const char* note;
  };
  // The session is saved at the top of each round because the round before removed it. The load
  // that follows fills the lists, so their being empty later shows that the refresh cleared them.
  for (const Case c : {Case{false, kSignIn}, Case{true, kWaiting}}) {
    keep(record(gateway->base(), team.token, team.thisMac));
    Rig rig(vault);
    rig.waiting = c.waiting;
    rig.load();
    ASSERT_FALSE(rig.model.devices().empty());
    ASSERT_TRUE(vault.remove(account::kSignedInAccount).ok());
    // Forgets the load's own requests, so the count of zero below covers the refresh alone.
    gateway->forget_requests();
    rig.model.refresh();
    // Checked without turning the event loop: with no session the refresh does its work before it
    // returns.
    EXPECT_FALSE(rig.model.working());
    EXPECT_TRUE(rig.model.devices().empty());
    EXPECT_TRUE(rig.model.orgs().empty());
    EXPECT_EQ(rig.model.note(), c.note);
    EXPECT_FALSE(rig.model.config());
    EXPECT_EQ(sent("devices") + sent("orgs"), 0u);
  }
}

// The second refresh comes while both requests are out. The model must use the renewed token from
// then on, yet the gateway sees one request for each list, and the answers to the first load still
// fill the model.
TEST_F(DevicesModelAtStandin, ARefreshDuringALoadTakesTheNewSessionButStartsNoSecondLoad) {
  Rig rig(vault);
  rig.model.refresh();
  ASSERT_TRUE(rig.model.working());
  const std::string renewed = gateway->open_session(team.thisMac, team.org);
  keep(record(gateway->base(), renewed, team.thisMac));
  rig.model.refresh();
  EXPECT_EQ(rig.model.config()->token, renewed);
  rig.settle();
  EXPECT_EQ(sent("devices"), 1u);
  EXPECT_EQ(sent("orgs"), 1u);
  EXPECT_EQ(rig.model.devices().size(), 3u);
}

// The stored device id matches none of the three listed. That is an error in the log and not a
// failed load, and because one LogCapture spans both loads its count goes from one to two.
TEST_F(DevicesModelAtStandin, ADeviceListWithoutThisDeviceLoadsAndSaysSoOncePerLoad) {
  keep(record(gateway->base(), team.token, "dev-not-listed"));
  LogCapture log;
  Rig rig(vault);
  rig.load();
  EXPECT_EQ(rig.model.devices().size(), 3u);
  const std::string line =
      "devices] error: this device is not in its own device list; Your devices shows every device, not only yours";
  EXPECT_EQ(log.matching(line).size(), 1u);
  rig.load();
  EXPECT_EQ(log.matching(line).size(), 2u);
}

// said() keeps the outcome of a sign-out apart from note() until a load shows it. When that load
// has a sentence of its own, as with an empty account, its sentence wins and the outcome is
// dropped, not kept for a later load.
TEST_F(DevicesModelAtStandin, AnAccountWithoutDevicesSaysSoAndDropsAnOutcomeLine) {
  Rig rig(vault);
  rig.load();
  // A sign-out that ended nothing leaves a line for the next load...
  rig.model.signOutDevice(rig.device(team.otherMac),
                          answerToken(Action::signOutAnotherDevice, team.otherMac, Kind::SignOut));
  rig.settle();
  ASSERT_TRUE(rig.model.said());
  // ...which finds an account with no devices (Cy's sign-in token names nobody's device).
  keep(record(gateway->base(), gateway->sign_in_token("id_cy"), "dev-cy"));
  rig.load();
  EXPECT_TRUE(rig.model.devices().empty());
  EXPECT_EQ(rig.model.note(), "No devices are set up on this account yet.");
  EXPECT_FALSE(rig.model.said());
}

TEST_F(DevicesModelAtStandin, OrganisationsThatFailAloneLeaveTheDevicesAndNoNames) {
  Rig rig(vault);
  rig.load();
  // Shows that there was a name to lose before the organisations start to fail.
  ASSERT_EQ(rig.model.orgs().size(), 1u);
  gateway->set_fault("orgs", {standin::Fault::Kind::Status, -1, "", "{}", 500});
  LogCapture log;
  rig.load();
  EXPECT_EQ(rig.model.devices().size(), 3u);
  EXPECT_TRUE(rig.model.orgs().empty());
  EXPECT_EQ(rig.model.note(), "");
  EXPECT_EQ(log.matching("organisation names unavailable; approvals will render without names").size(), 1u);
  // With the organisations gone even the person's own team loses its name, so the old list is not
  // used as a fallback.
  EXPECT_EQ(rig.model.orgName(team.org), "another organization");
}

TEST_F(DevicesModelAtStandin, AFailedDeviceListKeepsTheListsAndNamesTheCause) {
  // The two failures need different advice: after a 401 the person has to sign in again, while a
  // 503 points them to the connection. The log line for the 401 also names its cause.
  struct Case {
    int status;
    const char* note;
    const char* line;
  };
  const Case cases[] = {
      {401, "Your devices could not be loaded because your sign-in on this device ended.",
       "devices] error: device list unavailable: the gateway refused this device's session"},
      {503, "Your devices could not be loaded. Check this device's connection.",
       "devices] error: device list unavailable"},
  };
  for (const auto& c : cases) {
    gateway->clear_faults();
    Rig rig(vault);
    rig.load();
    // Copies taken before the fault, to compare with what the model still holds after the failed
    // load.
    const auto devices = rig.model.devices();
    const auto orgs = rig.model.orgs();
    gateway->set_fault("devices", {standin::Fault::Kind::Status, -1, "", "{\"detail\":\"signed_out\"}", c.status});
    rig.answers.clear();
    LogCapture log;
    rig.load();
    EXPECT_EQ(rig.model.note(), c.note) << c.status;
    EXPECT_EQ(rig.model.devices(), devices) << c.status;
    EXPECT_EQ(rig.model.orgs(), orgs) << c.status;
    ASSERT_EQ(log.matching(c.line).size(), 1u) << c.status;
    // The 503's line is the beginning of the 401's, so finding it inside a logged line would also
    // accept the wrong cause. Checking the end tells the two apart.
    EXPECT_TRUE(log.matching(c.line)[0].ends_with(c.line)) << log.matching(c.line)[0];
    // Told to the account model, which ends the session on a 401.
    bool told = false;
    // The organisations still answer 200 in the same load and may come first, so the failing
    // status is looked for among the answers and not at a fixed place.
    for (const auto& a : rig.answers) told = told || (a.token == team.token && a.status == c.status);
    EXPECT_TRUE(told) << c.status;

    // The panel says beside a list lost to the connection what the same outage keeps of this
    // device's saves; an ended sign-in is another cause, and a list that loads needs no such line.
    const std::string kept = "7 saves are kept on this computer and reach the team once the connection is back.";
    // The panel's line needs two things at once: a kept-saves sentence in the model and a list
    // lost to the connection. It is checked before the sentence is set, after it is set, and after
    // a good load, when the sentence is still set but no longer shown.
    DevicesPanelFeed feed;
    feed.setDevices(&rig.model);
    EXPECT_EQ(feed.outageNote(), "") << c.status;
    rig.model.setKeptSaves(kept);
    EXPECT_EQ(feed.outageNote().toStdString(), c.status == 503 ? kept : "") << c.status;
    gateway->clear_faults();
    rig.load();
    EXPECT_EQ(rig.model.note(), "");
    EXPECT_EQ(feed.outageNote(), "") << c.status;
  }
}

TEST_F(DevicesModelAtStandin, ASignOutThatEndedNothingIsSaidAtTheNextLoad) {
  // A success leaves something to say only when the reply states that nothing ended. If a session
  // ended, the list shows it; if the count is missing, the model cannot tell, so it stays silent
  // to the person and logs a line.
  struct Case {
    const char* name;
    bool ana;                   // Ana's other computer, else Bo's
    bool signedIn;              // the device has a live session
    std::optional<std::string> reply;  // a reply the gateway is made to give
    std::optional<std::string> said;
    bool logged;  // the missing-count line
  };
  // For example, Ana's laptop without a session gives "was already signed out", while Bo's desktop
  // without one gives a sentence about this organization, since he may be signed in elsewhere. The
  // same laptop with a session gives no sentence.
  const Case cases[] = {
      {"own, nothing to end", true, false, {}, "Ana's laptop was already signed out.", false},
      {"team, nothing to end", false, false, {},
       "Nothing was signed out: Bo's desktop has no sign-in in this organization.", false},
      {"own, one ended", true, true, {}, {}, false},
      {"a reply without the count", true, false, "{}", {}, true},
      {"a reply that is no object", false, false, "[0]", {}, true},
  };
  for (const auto& c : cases) {
    gateway->clear_faults();
    // A new team for each row, so that a session ended in one row cannot change the outcome of the
    // next.
    team = arrangeTeam(*gateway, c.signedIn, c.signedIn);
    keep(record(gateway->base(), team.token, team.thisMac));
    Rig rig(vault);
    rig.load();
    const std::string target = c.ana ? team.otherMac : team.boMac;
    // The made-up reply still has status 200: the action counts as done and only its count is
    // unreadable.
    if (c.reply) {
      gateway->set_fault("devices/{id}/sign-out", {standin::Fault::Kind::Status, 1, "", *c.reply, 200});
    }
    gateway->forget_requests();
    LogCapture log;
    rig.model.signOutDevice(rig.device(target), answerToken(Action::signOutAnotherDevice, target, Kind::SignOut));
    rig.settle();
    auto posts = gateway->requests("devices/{id}/sign-out");
    ASSERT_EQ(posts.size(), 1u) << c.name;
    EXPECT_EQ(posts[0].target, "/v1/devices/" + target + "/sign-out") << c.name;
    EXPECT_EQ(posts[0].body, "{}") << c.name;
    EXPECT_EQ(posts[0].header("content-type"), "application/json") << c.name;
    EXPECT_EQ(posts[0].header("authorization"), "Bearer " + team.token) << c.name;
    EXPECT_EQ(rig.model.said(), c.said) << c.name;
    EXPECT_EQ(log.matching("a sign-out reply carried no sessions_ended; the panel cannot say whether anything ended")
                  .size(),
              c.logged ? 1u : 0u)
        << c.name;
    // The refresh after the action ran while it was still working: no load yet.
    EXPECT_EQ(sent("devices"), 0u) << c.name;
    // The outcome waits in said() and is not in the note yet. The load below moves it there and
    // empties said(), so it is shown for one load and not repeated.
    EXPECT_EQ(rig.model.note(), "") << c.name;
    rig.load();
    EXPECT_EQ(rig.model.note(), c.said.value_or("")) << c.name;
    EXPECT_FALSE(rig.model.said()) << c.name;
    // Signing out another device must leave this one's session and configuration alone, whatever
    // the reply said.
    EXPECT_TRUE(rig.left.empty()) << c.name;
    EXPECT_TRUE(rig.model.config()) << c.name;
  }
}

// Answers that must not be spent where they are: each refused before anything is sent, with its
// report.
TEST_F(DevicesModelAtStandin, AnswersSpentOnTheWrongDeviceOrActionSendNothing) {
  // Rows differ in which check stops them. An answer for another action than the one owed is
  // refused with a log line alone. An answer with the right action whose token does not hold for
  // this device and kind is also posted as a forged notice, which forgedNotice expects.
  struct Case {
    const char* name;
    bool revoke;
    bool onThisMac;
    // A function and not a token, because the device ids exist only once the fixture has made its
    // team.
    std::function<AnswerToken(const Team&)> token;
    const char* line;
    bool forgedNotice;
  };
  // Which action is owed depends on the target: a sign-out of thisMac owes signOutThisMac and one
  // of otherMac owes signOutAnotherDevice. So the first row, with a token rightly made for
  // thisMac, still fails on its action before the token matters.
  const Case cases[] = {
      {"another device's sign-out spent on this one", false, true,
       [](const Team& t) { return answerToken(Action::signOutAnotherDevice, t.thisMac, Kind::SignOut); },
       "devices] error: signOutAnotherDevice answer spent where signOutThisMac is owed; refused", false},
      {"this device's sign-out spent on another", false, false,
       [](const Team& t) { return answerToken(Action::signOutThisMac, t.otherMac, Kind::SignOut); },
       "devices] error: signOutThisMac answer spent where signOutAnotherDevice is owed; refused", false},
      {"a sign-out about another device", false, false,
       [](const Team& t) { return answerToken(Action::signOutAnotherDevice, t.boMac, Kind::SignOut); },
       "answered about another device: SignOut token for signOutAnotherDevice; refused where it was spent", true},
      {"a sign-out answered at the revoke door", false, false,
       [](const Team& t) { return answerToken(Action::signOutAnotherDevice, t.otherMac, Kind::Revoke); },
       "forged SignOut token for signOutAnotherDevice; refused where it was spent", true},
      {"a tampered revoke", true, false,
       [](const Team& t) {
         // A genuine token with one bit flipped in its second half, which must be enough to refuse
         // it.
         AnswerToken a = answerToken(Action::revokeAnotherMacEverywhere, t.otherMac, Kind::Revoke);
         a.token.second ^= 1;
         return a;
       },
       "forged Revoke token for revokeAnotherMacEverywhere; refused where it was spent", true},
      {"a revoke about another device", true, false,
       [](const Team& t) { return answerToken(Action::revokeAnotherMacEverywhere, t.thisMac, Kind::Revoke); },
       "answered about another device: Revoke token for revokeAnotherMacEverywhere; refused where it was spent", true},
      {"another device's revoke spent on this one", true, true,
       [](const Team& t) { return answerToken(Action::revokeAnotherMacEverywhere, t.thisMac, Kind::Revoke); },
       "devices] error: revokeAnotherMacEverywhere answer spent where revokeThisMacEverywhere is owed; refused",
       false},
  };
  // One Rig serves all rows, since a refused answer must leave the model as it was; a row that got
  // through would also disturb the ones after it.
  Rig rig(vault);
  rig.load();
  for (const auto& c : cases) {
    std::vector<std::string> words;
    // The observer writes into this round's words by reference, so it is removed at the end of the
    // round before that vector goes away.
    const uint64_t seen = spine::InProcessNotices::shared().observe(
        std::string(spine::kForgedNotice), [&](const spine::NoticeInfo& i) { words.push_back(i.at("words")); });
    gateway->forget_requests();
    LogCapture log;
    const auto& device = rig.device(c.onThisMac ? team.thisMac : team.otherMac);
    if (c.revoke) {
      rig.model.revokeDevice(device, c.token(team));
    } else {
      rig.model.signOutDevice(device, c.token(team));
    }
    // Checked with no wait, because a refusal happens inside the call. The request count below
    // takes in all routes and not just the one the action would use.
    EXPECT_FALSE(rig.model.working()) << c.name;
    EXPECT_TRUE(gateway->requests().empty()) << c.name;
    EXPECT_EQ(log.matching(c.line).size(), 1u) << c.name;
    EXPECT_EQ(words.size(), c.forgedNotice ? 1u : 0u) << c.name;
    spine::InProcessNotices::shared().remove(seen);
  }
  // Two of the rows aimed at this very device, so the session's still being in the vault shows
  // that none of them led to leaving.
  EXPECT_TRUE(vault.read(account::kSignedInAccount)->has_value());
  EXPECT_TRUE(rig.left.empty());
}

TEST_F(DevicesModelAtStandin, RevokingAnotherDeviceNeverLeavesThisOne) {
  Rig rig(vault);
  rig.load();
  rig.model.revokeDevice(rig.device(team.otherMac),
                         answerToken(Action::revokeAnotherMacEverywhere, team.otherMac, Kind::Revoke));
  rig.settle();
  auto posts = gateway->requests("devices/{id}/revoke");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].target, "/v1/devices/" + team.otherMac + "/revoke");
  EXPECT_EQ(posts[0].body, "{}");
  EXPECT_TRUE(gateway->app_device(team.otherMac)->approved_in.empty());
  EXPECT_TRUE(vault.read(account::kSignedInAccount)->has_value());
  EXPECT_TRUE(rig.left.empty());
  EXPECT_TRUE(rig.model.config());
  EXPECT_EQ(rig.model.note(), "");
}

TEST_F(DevicesModelAtStandin, ARemovalFromOneOrganisationCarriesItsId) {
  Rig rig(vault);
  rig.load();
  // perform takes no answer token, unlike signOutDevice and revokeDevice. The callback is the
  // case's sign that the action went through.
  bool completed = false;
  rig.model.perform(DeviceActionKind::removeFromOrg(team.org), rig.device(team.boMac),
                    [&](const std::string&) { completed = true; });
  EXPECT_TRUE(rig.model.working());
  rig.settle();
  EXPECT_TRUE(completed);
  auto posts = gateway->requests("devices/{id}/revoke");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].target, "/v1/devices/" + team.boMac + "/revoke");
  // The id in the body is what limits the removal to one organisation. Sent without it, the
  // request would be the one that revokes the device everywhere.
  EXPECT_EQ(posts[0].body, "{\"org_id\":\"" + team.org + "\"}");
}

TEST_F(DevicesModelAtStandin, ARefusedActionSaysNothingChanged) {
  Rig rig(vault);
  rig.load();
  gateway->set_fault("devices/{id}/sign-out", {standin::Fault::Kind::Status, -1, "", "{}", 403});
  LogCapture log;
  bool completed = false;
  rig.model.perform(DeviceActionKind::signOut(), rig.device(team.boMac), [&](const std::string&) { completed = true; });
  rig.settle();
  // The completion callback is for success alone. A refusal is told through the note and the log,
  // so a caller must not wait for the callback to learn that the action is over.
  EXPECT_FALSE(completed);
  EXPECT_EQ(rig.model.note(), "That did not go through. Nothing on this account changed.");
  EXPECT_EQ(log.matching("devices] error: POST /v1/devices/" + team.boMac + "/sign-out failed").size(), 1u);
}

TEST_F(DevicesModelAtStandin, RenamingSendsOnlyAValidNameOfThisDeviceAndTheListCatchesUpAtTheNextRefresh) {
  Rig rig(vault);
  rig.load();
  struct Refused {
    const char* name;
    std::string id;
    std::string typed;
  };
  // Sixty-five letters of two bytes each, 130 bytes in UTF-8, so the name is too long even when
  // letters are counted and not bytes.
  std::string sixtyFive;
  for (int i = 0; i < 65; ++i) sixtyFive += "\u00e9";
  // Each row breaks one rule while the rest of it is in order, so a name that slips through points
  // to its rule. In the last row the hex escape ends before the 's', which is no hex digit, so the
  // name holds the single character 1.
  const Refused refused[] = {
      {"spaces only", team.thisMac, "  \t \n "},
      {"65 scalars", team.thisMac, sixtyFive},
      {"another device", team.otherMac, "Fine name"},
      {"a control character", team.thisMac, "Ana\x01s"},
  };
  for (const auto& r : refused) {
    rig.model.renameThisDevice(r.id, r.typed);
    // Refused before anything starts, so there is no request to wait for and no note to clear.
    EXPECT_FALSE(rig.model.working()) << r.name;
  }
  EXPECT_TRUE(gateway->requests("devices/{id}/rename").empty());

  // Goes in as a QString, while the failing rename below goes in as a std::string, so both ways of
  // calling are used. The spaces around the name are cut before it is sent.
  rig.model.renameThisDevice(QString::fromStdString(team.thisMac), QStringLiteral("  Studio  "));
  rig.settle();
  auto posts = gateway->requests("devices/{id}/rename");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].target, "/v1/devices/" + team.thisMac + "/rename");
  EXPECT_EQ(posts[0].body, "{\"name\":\"Studio\"}");
  EXPECT_EQ(rig.model.note(), "");
  // The refresh after the rename came while it was working, so the panel still shows the old name...
  EXPECT_EQ(rig.device(team.thisMac).name, "Ana's computer");
  // ...until the next one.
  rig.load();
  EXPECT_EQ(rig.device(team.thisMac).name, "Studio");

  gateway->set_fault("devices/{id}/rename", {standin::Fault::Kind::Status, -1, "", "{}", 500});
  LogCapture log;
  rig.model.renameThisDevice(team.thisMac, std::string("Den"));
  rig.settle();
  EXPECT_EQ(rig.model.note(), "This device kept its name. Check its connection and try again.");
  EXPECT_EQ(log.matching("devices] error: rename failed: /v1/devices/" + team.thisMac + "/rename").size(), 1u);
}

// The link stays down for the whole wait (a clock the link moves), or drops the answer of a write.
TEST_F(DevicesModelAtStandin, AnOutageOrALostAnswerEndsWithItsSentenceAndNothingResent) {
  using account::GatewayRetry::AttemptError;
  using account::GatewayRetry::Failed;
  using account::GatewayRetry::TransportError;
  // The flag in each failure says whether the request had left this computer. If it had not,
  // sending again cannot do the action twice, so the model waits for the link. If it had, the
  // action may already have happened, so the model stops and says it does not know.
  struct Case {
    const char* name;
    Failed failure;
    std::vector<std::string> notes;
  };
  const std::string waiting = "Waiting for the internet to come back. We'll sign Bo's desktop out as soon as it does.";
  // The offline row expects three notes: the waiting sentence, its clearing, and the final
  // sentence after 120 seconds. The lost answer goes straight to its one sentence, with no waiting
  // in between.
  const Case cases[] = {
      {"offline for 120 s",
       Failed{TransportError{account::GatewayRetry::kNotConnectedToInternet, "offline"}, false},
       {waiting, "",
        "This device couldn't reach PELK DRIVE for 2 minutes, so it didn't sign Bo's desktop out. Nothing was sent. "
        "Check your Wi-Fi, then try again."}},
      {"answer lost", Failed{TransportError{account::GatewayRetry::kNetworkConnectionLost, "lost"}, true},
       {"The connection dropped just after this device asked PELK DRIVE to sign Bo's desktop out, so we can't tell "
        "yet whether it happened. Check the list once you're back online before trying again."}},
  };
  for (const auto& c : cases) {
    // The script governs the action and not the lists: the load below must succeed for Bo's
    // desktop to be found.
    account::testing::ScriptedLink link;
    link.script = {Err(AttemptError(c.failure))};
    Rig rig(vault, link.link());
    rig.load();
    // Drops what the load recorded, so that the notes hold the action's own sequence from its
    // first change.
    rig.notes.clear();
    bool completed = false;
    rig.model.perform(DeviceActionKind::signOut(), rig.device(team.boMac),
                      [&](const std::string&) { completed = true; });
    rig.settle();
    EXPECT_EQ(rig.notes, c.notes) << c.name;
    EXPECT_EQ(rig.model.note(), c.notes.back()) << c.name;
    EXPECT_FALSE(completed) << c.name;
    EXPECT_FALSE(rig.model.working()) << c.name;
    if (c.failure.requestSent == true) {
      EXPECT_EQ(link.attempts, 1u) << "a write whose answer was lost is not sent again";
    } else {
      // These are seconds on the link's own clock, so the two minutes pass without the case taking
      // that long.
      EXPECT_GE(link.clock, 120) << "the send waited the whole two minutes";
    }
  }
}

TEST_F(DevicesModelAtStandin, ASessionTheVaultWillNotLetGoIsKept) {
  Rig rig(vault);
  rig.load();
  // Makes the keychain refuse to remove the session, while the gateway still accepts the sign-out.
  keychain->remove_status = -25291;
  LogCapture log;
  rig.model.signOutDevice(rig.device(team.thisMac), answerToken(Action::signOutThisMac, team.thisMac, Kind::SignOut));
  rig.settle();
  // The gateway was asked once and agreed, but this computer still holds the record. The model
  // therefore keeps its configuration and does not report having left, and the note tells the
  // person what failed.
  EXPECT_EQ(gateway->requests("devices/{id}/sign-out").size(), 1u);
  EXPECT_EQ(rig.model.note(), DevicesModel::kCouldNotForget);
  EXPECT_EQ(log.matching("devices] error: could not drop the local session: ").size(), 1u);
  EXPECT_TRUE(rig.left.empty());
  EXPECT_TRUE(rig.model.config());
  keychain->remove_status.reset();
}

// Counts the calls posted to the application object, where the devices' answers go.
struct PostedCalls : QObject {
  int seen = 0;
  // Qt delivers a queued call as a MetaCall event to its target object. Returning false lets the
  // event go on to the application, so counting does not change what is delivered.
  bool eventFilter(QObject* to, QEvent* event) override {
    if (to == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++seen;
    return false;
  }
};

// The program may quit while a device call is out: the answer, arriving after the model is gone,
// is dropped, never handed to the freed model.
TEST_F(DevicesModelAtStandin, AnAnswerArrivingAfterTheModelIsGoneIsDropped) {
  // The attempt waits on this promise, which lets the case choose the moment of the answer. A
  // shared_future can be copied and waited on more than once.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Atomic because the attempt runs off the GUI thread: on it, the wait would block the loop that
  // the case turns below.
  std::atomic<bool> attempted{false};
  Link held = Link::live();
  // The live attempt is copied into the closure before the assignment replaces it. Read from held
  // at call time, it would call itself.
  held.attempt = [&, live = held.attempt](const account::GatewayRetry::Request& request,
                                          const account::CancelToken& cancel) {
    attempted = true;
    released.wait();
    return live(request, cancel);
  };
  // On the heap, so that the model can be ended in the middle of the case. The load finishes
  // although attempts are held, so the lists do not pass through this link.
  auto rig = std::make_unique<Rig>(vault, held);
  rig->load();
  rig->model.perform(DeviceActionKind::signOut(), rig->device(team.boMac), [](const std::string&) {});
  ASSERT_TRUE(spinUntil([&] { return attempted.load(); }));
  // The order from here matters. The filter goes in before the release so that the answer cannot
  // slip by uncounted, and the model ends before the release so that the answer surely comes after
  // it.
  PostedCalls posted;
  QCoreApplication::instance()->installEventFilter(&posted);
  rig.reset();
  release.set_value();
  EXPECT_TRUE(spinUntil([&] { return posted.seen > 0; })) << "the answer was never posted where it is dropped";
  // The filter counts a call before it is delivered. Running the remaining events brings out a use
  // of the freed model here and not in a later case.
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(&posted);
  // The model's end cancelled the call, so nothing reached the gateway.
  EXPECT_EQ(gateway->requests("devices/{id}/sign-out").size(), 0u);
}

// ---- Leaving this device, on a real vault with the daemon's agent under the supervisor ----
//
// The parent case starts the bus and a runtime folder whose "units" hold the daemon's unit, and
// runs the DISABLED_ cases in a child there; the refusing case runs in a child of its own runtime
// folder, where the supervisor has no such unit.

std::string runtimeDir() {
  // Read at each call and not kept, because the parent changes the variable before it starts a
  // child. Unset gives an empty string.
  const char* d = std::getenv("XDG_RUNTIME_DIR");
  return d ? d : "";
}

// Runs against a real Secret Service, so its cases carry DISABLED_ to keep an ordinary run from
// starting them without a bus. The parent case below names them in the filter of the child it
// starts.
class DevicesModelLeavingOnBus : public account::testing::AtStandin<DevicesModelLeavingOnBus> {
 public:
  static constexpr const char* kFolder = "devices-leaving";
  static void populate() { spine::registerAgent(agents(), spine::kDaemonAgent); }
  // Takes the unit folder from the runtime folder of the moment, so the same cases meet a known
  // daemon unit or none, depending on the folder the child was given.
  static spine::AgentManager agents() { return {PELK_SUPERVISOR_PROGRAM, {}, runtimeDir() + "/units"}; }

 protected:
  void setUpCase() override {
    team = arrangeTeam(*gateway, false, false);
    ASSERT_TRUE(record(gateway->base(), team.token, team.thisMac).save(vault).ok());
  }
  // Asks the supervisor for the daemon's process id and gives -1 when the command fails. Cases
  // that compare ids first require one above zero, so two failed reads are not taken for the same
  // daemon.
  static int daemonPid() {
    auto out =
        spine::runForOutput(PELK_SUPERVISOR_PROGRAM, {"show", "-p", "MainPID", "--value", "pelkos-daemon.service"});
    return out ? std::atoi(out->c_str()) : -1;
  }
  // A failed read also returns false, like an empty vault, so the expectation inside fails the
  // case instead of letting an error pass for a forgotten session.
  bool vaultHoldsSession() {
    auto read = vault.read(account::kSignedInAccount);
    EXPECT_TRUE(read.ok());
    return read.ok() && read->has_value();
  }

  account::KeychainSecrets vault{std::make_shared<desktop::SecretServiceKeychain>()};
  Team team;
};

TEST_F(DevicesModelLeavingOnBus, DISABLED_SigningOutOrRevokingThisDeviceLeavesIt) {
  struct Case {
    bool revoke;
    uint64_t owed;
    std::string sentence;
  };
  // The amount owed changes what remains on screen. With nothing owed the sentence is handed to
  // onLeft and the note becomes the usual sign-in line. With bytes owed the sentence stays as the
  // note, and its ending depends on whether signing in again can still upload them. 4'000'000'000
  // reads as 4 GB and 999 as plain bytes.
  const Case cases[] = {
      {false, 0, kSignedOut},
      {true, 0, kRevoked},
      {false, 4'000'000'000,
       "You're signed out, and your files weren't touched. 4 GB saved on this device hadn't uploaded yet. It stays "
       "here, on this device only, and uploads when you sign in here again."},
      {true, 999,
       "This device is revoked, and your files weren't touched. 999 bytes saved on this device hadn't uploaded yet. "
       "It stays here, on this device only, and cannot upload while this device is revoked."},
  };
  for (const auto& c : cases) {
    // The round before took the session out of the vault, so each one needs a new team and a saved
    // session before its Rig is built.
    setUpCase();
    gateway->forget_requests();
    // Taken before leaving: a restart shows as a different process id afterwards, and the
    // supervisor must have the daemon running for the comparison to mean anything.
    const int before = daemonPid();
    ASSERT_GT(before, 0);
    Rig rig(vault, Link::live(), agents());
    rig.owed = c.owed;
    rig.load();
    LogCapture log;
    const auto& me = rig.device(team.thisMac);
    if (c.revoke) {
      rig.model.revokeDevice(me, answerToken(Action::revokeThisMacEverywhere, team.thisMac, Kind::Revoke));
    } else {
      rig.model.signOutDevice(me, answerToken(Action::signOutThisMac, team.thisMac, Kind::SignOut));
    }
    // Waits for both signs, since the sentence and the end of the work need not come at the same
    // moment and the checks below depend on both.
    ASSERT_TRUE(spinUntil([&] { return !rig.left.empty() && !rig.model.working(); })) << c.sentence;
    const std::string route = c.revoke ? "devices/{id}/revoke" : "devices/{id}/sign-out";
    auto posts = gateway->requests(route);
    ASSERT_EQ(posts.size(), 1u);
    // Only this device's sign-out ends its web session too.
    EXPECT_EQ(posts[0].body, c.revoke ? "{}" : "{\"web_session\":\"ws_ana\"}");
    EXPECT_EQ(rig.left, (std::vector<std::string>{c.sentence}));
    EXPECT_FALSE(vaultHoldsSession());
    EXPECT_FALSE(rig.model.config());
    // leaving() holds the sentence only when bytes are owed, and it is what keeps the note in
    // place through the refresh at the end of the round.
    EXPECT_EQ(rig.model.leaving(), c.owed ? std::optional<std::string>(c.sentence) : std::nullopt);
    EXPECT_EQ(rig.model.note(), c.owed ? c.sentence : std::string(kSignIn));
    const int after = daemonPid();
    EXPECT_GT(after, 0);
    EXPECT_NE(after, before) << "the daemon's agent was restarted";
    EXPECT_EQ(log.matching(std::string("restarting com.omberlux.pelkos.daemon for ") +
                           (c.revoke ? "revokeThisMacEverywhere" : "signOutThisMac"))
                  .size(),
              1u);
    const std::string dropped = "devices] default: local identity token dropped; cached blocks on this disk are "
                                "untouched, " + std::to_string(c.owed) + " byte(s) still owed stay with them";
    EXPECT_EQ(log.matching(dropped).size(), 1u);
    // The word appears in the log line of a restart that failed, as the refused-restart case
    // shows, so its absence means this restart went through.
    EXPECT_TRUE(log.matching("kickstart").empty());
    // The sentence stays until a session is back.
    rig.model.refresh();
    EXPECT_EQ(rig.model.note(), c.owed ? c.sentence : std::string(kSignIn));
  }
}

TEST_F(DevicesModelLeavingOnBus, DISABLED_AForgedRestartTokenKeepsTheSession) {
  Rig rig(vault, Link::live(), agents());
  rig.load();
  const int before = daemonPid();
  // Two tokens that must fail for different reasons: one of the right kind with a bit flipped, and
  // one that is genuine but made for a restart where a leave is owed. Both are reported as a
  // forged Leave token, because the report names the kind that was expected.
  AnswerToken forged = answerToken(Action::signOutThisMac, team.thisMac, Kind::Leave);
  forged.token.first ^= 1;
  const AnswerToken wrongDoor = answerToken(Action::signOutThisMac, team.thisMac, Kind::Restart);
  for (const AnswerToken& token : {forged, wrongDoor}) {
    LogCapture log;
    // Calls the local step directly, with no request to the gateway before it. The token is
    // checked before the session is touched, so a refusal leaves vault, model and daemon as they
    // were.
    rig.model.leaveThisMac(token, false);
    EXPECT_EQ(rig.model.note(), "Signed out, but this device could not forget its session. Collect diagnostics.");
    EXPECT_EQ(log.matching("devices] error: leaving this Mac came with no genuine restart token; the session was kept")
                  .size(),
              1u);
    EXPECT_EQ(log.matching("forged Leave token for signOutThisMac").size(), 1u);
  }
  EXPECT_TRUE(vaultHoldsSession());
  EXPECT_TRUE(rig.model.config());
  EXPECT_TRUE(rig.left.empty());
  EXPECT_EQ(daemonPid(), before);
}

TEST_F(DevicesModelLeavingOnBus, DISABLED_ARefusedRestartSaysTheSessionCouldNotBeForgotten) {
  Rig rig(vault, Link::live(), agents());
  // Bytes are owed here too, yet the sentence about them does not appear: the failed restart takes
  // its place both in the note and in what onLeft receives.
  rig.owed = 4'000'000'000;
  rig.load();
  LogCapture log;
  rig.model.signOutDevice(rig.device(team.thisMac), answerToken(Action::signOutThisMac, team.thisMac, Kind::SignOut));
  ASSERT_TRUE(spinUntil([&] { return !rig.left.empty() && !rig.model.working(); }));
  const std::string refused =
      "devices] error: kickstart com.omberlux.pelkos.daemon exited 5: Unit pelkos-daemon.service not found.";
  EXPECT_EQ(log.matching(refused).size(), 1u) << ::testing::PrintToString(log.lines());
  // The same sentence as when the vault will not let go, but the state differs. There the session
  // stays and nothing is reported as left; here it is gone and the old daemon may still be using
  // it.
  EXPECT_EQ(rig.model.note(), DevicesModel::kCouldNotForget);
  EXPECT_EQ(rig.left, (std::vector<std::string>{DevicesModel::kCouldNotForget}));
  // Leaving went on: the session is out of the vault and the model.
  EXPECT_FALSE(vaultHoldsSession());
  EXPECT_FALSE(rig.model.config());
  // And the sentence outlasts the next refresh.
  rig.model.refresh();
  EXPECT_EQ(rig.model.note(), DevicesModel::kCouldNotForget);
}

class DevicesModelLeaving : public ::testing::Test {
 protected:
  // Runs the cases in a child with this runtime folder; its supervisor is ended afterwards.
  static int runIn(const std::string& runtime, const std::string& bus, const std::string& filter) {
    // The child inherits the environment, so the folder is set before it starts and put back
    // before anything else runs in this process.
    const std::string saved = runtimeDir();
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const int status = desktop::testing::runOnBus(bus, filter);
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    // Only an id above zero is signalled: kill with 0 would reach this process's whole group, and
    // with -1 nearly every process it may signal.
    if (pid_t pid = spine::testing::supervisorPid(runtime); pid > 0) {
      ::kill(pid, SIGTERM);
      // Waits for the socket to go, so that the supervisor is done with the folder before the
      // caller's TempDir removes it.
      spinUntil([&] { return ::access((runtime + "/pelkDrive/supervisor.sock").c_str(), F_OK) != 0; });
    }
    return status;
  }
};

TEST_F(DevicesModelLeaving, OnARealVaultWithTheAgentUnderTheSupervisor) {
  desktop::testing::SecretServiceBus bus(true);
  ASSERT_FALSE(bus.address().empty()) << bus.why();
  pelk::testing::TempDir served("devices-run");
  ::mkdir((served.path() + "/units").c_str(), 0700);
  // A sleep stands in for the daemon, since the cases look only at its process id. The limit of 20
  // starts in 10 seconds leaves room for the four restarts of the leaving case, which may follow
  // each other quickly.
  served.write("units/pelkos-daemon.service",
               "[Unit]\nStartLimitIntervalSec=10\nStartLimitBurst=20\n[Service]\nExecStart=/bin/sleep 1000\n"
               "Restart=always\nRestartPreventExitStatus=0\nRestartSec=100ms\n");
  EXPECT_EQ(runIn(served.path(), bus.address(),
                  "DevicesModelLeavingOnBus.DISABLED_SigningOutOrRevokingThisDeviceLeavesIt:"
                  "DevicesModelLeavingOnBus.DISABLED_AForgedRestartTokenKeepsTheSession"),
            0);
  // A supervisor that knows no daemon unit refuses the restart.
  pelk::testing::TempDir bare("devices-bare");
  // A folder of its own gives this child a supervisor of its own, one that has not read the unit
  // written above.
  EXPECT_EQ(runIn(bare.path(), bus.address(),
                  "DevicesModelLeavingOnBus.DISABLED_ARefusedRestartSaysTheSessionCouldNotBeForgotten"),
            0);
}

}  // namespace
}  // namespace pelk::app::views
