// The live settings service over its pieces: each requirement carried out by the piece that does
// it (what reaches the drive's socket, the gateway, the login unit or the defaults), the answers of
// a service given no pieces, the pieces' links back to the service's own state, and `changed`
// told once for each change of the stores' moves and status and of the team.
#include "app/services/settings/live/live_settings_service.h"
#include "app/services/settings/live/live_settings_program.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/models/testing/manual_waits.h"
#include "platform/desktop/defaults.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

namespace GR = account::GatewayRetry;
using account::testing::guiApp;
using account::testing::spinUntil;

// Loopback, as a test gateway must be; nothing listens there, since the link answers itself.
constexpr const char* kGateway = "http://127.0.0.1:9";
constexpr const char* kSocket = "/run/pelk/d1.sock";

// Everything the pieces sent, in order, each as one line: "socket <op>" for a request on a drive's
// socket, "<method> <path>" at the gateway, "login on|off" for the login unit.
class Sent {
 public:
  void add(std::string line) {
    std::lock_guard g(lock_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() const {
    std::lock_guard g(lock_);
    return lines_;
  }
  void clear() {
    std::lock_guard g(lock_);
    lines_.clear();
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
};

// A daemon that refuses every request as one that predates store moves does.
class RefusingDaemon final : public DaemonRequesting {
 public:
  explicit RefusingDaemon(Sent& sent) : sent_(sent) {}
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView) const override {
    sent_.add("socket " + std::to_string(int(op)));
    return Err(DaemonError{DaemonError::daemonError, "unknown opcode"});
  }

 private:
  Sent& sent_;
};

class ServicePieces : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    session.gateway = kGateway;
    session.orgID = "org_1";
    session.orgName = "Tidewater Studio";
    session.role = "owner";
    session.token = "token";
  }

  GR::Link link() {
    GR::Link link = GR::Link::live();
    link.attempt = [this](const GR::Request& r, const account::CancelToken&) -> GR::AttemptResult {
      sent.add(r.method + " " + r.url.substr(std::string(kGateway).size()));
      return GR::AttemptResult(GR::Answer{r.method == "GET" ? 404 : 200, "{}"});
    };
    return link;
  }

  LiveControlPieces control() {
    LiveControlPieces p;
    p.link = link();
    p.vault = [this] { return std::optional(session); };
    p.signedIn = [this] { return std::optional(session); };
    p.drives = [] { return std::vector<ListedDrive>{{"d1", "Studio"}}; };
    return p;
  }

  // Every piece given, each over the recorders above; the links back to the service left empty.
  LiveSettingsPieces all() {
    LiveSettingsPieces p;
    p.disks = [this](const std::optional<std::string>&) { return listing; };
    p.defaults = &defaults;
    p.checkForUpdates = [this] { sent.add("update check"); };
    p.signIn = [this] { sent.add("sign in"); };
    auto daemon = std::make_shared<RefusingDaemon>(sent);
    LiveStorePieces stores;
    stores.drives = [] { return std::vector<StoreDrive>{{"d1", "Studio", kSocket}}; };
    stores.client = [daemon](const std::string& socket) -> std::shared_ptr<const DaemonRequesting> {
      EXPECT_EQ(socket, kSocket);
      return daemon;
    };
    stores.homeVolume = [] { return std::string("Home"); };
    stores.waits = waits.factory();
    p.stores = std::move(stores);
    LiveDevicePieces device;
    device.setLogin = [this](bool on) {
      sent.add(on ? "login on" : "login off");
      return desktop::ProcessOutcome{0, ""};
    };
    device.defaults = &defaults;
    device.drives = [] { return std::vector<std::string>{"d1"}; };
    p.device = std::move(device);
    p.control = control();
    SignOutPieces signOut;
    signOut.thisDevice = [] {
      account::ControlPlane::Device d;
      d.id = "dev_1";
      d.name = "Workbench";
      return std::optional(d);
    };
    signOut.signOut = [this](const account::ControlPlane::Device& d, const spine::SafeguardAnswer&) {
      sent.add("sign out " + d.id);
    };
    p.signOut = std::move(signOut);
    DriveActionPieces actions;
    actions.drives = [] { return std::vector<ActionDrive>{{"d1", "Studio", kSocket, nullptr}}; };
    actions.client = [daemon](const std::string&) -> std::shared_ptr<const DaemonRequesting> { return daemon; };
    actions.defaults = &defaults;
    actions.control = control();
    p.driveActions = std::move(actions);
    return p;
  }

  // Runs `call` and waits for its one answer.
  static SettingsOutcome answered(const std::function<void(SettingsAnswer)>& call) {
    std::optional<SettingsOutcome> outcome;
    int answers = 0;
    call([&](const SettingsOutcome& o) {
      outcome = o;
      ++answers;
    });
    EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
    return outcome.value_or(SettingsOutcome::failed("no answer"));
  }

  Sent sent;
  account::SignedIn session;
  pelk::testing::TempDir dir;
  desktop::Defaults defaults{dir.path() + "/defaults.json"};
  models::testing::ManualWaits waits;
  LocalDisks::Listing listing{{DiskChoice{"Back", 500, false, true, 1000, "/mnt/Back"}},
                              DiskChoice{"Home", 100, true, true, 1000, std::nullopt}, false};
};

const DiskChoice kBack{"Back", 500, false, true, 1000, "/mnt/Back"};
// The Back disk as a page hands it on without its path: only the service's own listing knows it.
const DiskChoice kBackUnplaced{"Back", 500, false, true, 1000, std::nullopt};
PersonAccess bo() {
  PersonAccess p;
  p.id = "id_bo";
  p.name = "Bo";
  p.grantID = "grant_bo";
  return p;
}

struct Routed {
  const char* name;
  std::function<void(LiveSettingsService&, SettingsAnswer)> call;
  std::vector<std::string> sent;
  SettingsOutcome::Kind kind;
};

TEST_F(ServicePieces, EachRequirementGoesThroughThePieceThatDoesIt) {
  const std::string op = "socket ";
  const std::vector<Routed> table = {
      {"open at login: the login unit", [](auto& s, auto a) { s.setOpenAtLogin(true, a); }, {"login on"},
       SettingsOutcome::Done},
      {"default disk: the service's disks find its mount", [](auto& s, auto a) { s.setDefaultDisk(kBackUnplaced, a); },
       {}, SettingsOutcome::Done},
      {"check a move: the drive's socket", [](auto& s, auto a) { s.checkMove("d1", kBack, a); },
       {op + std::to_string(int(DaemonOp::storeCheck))}, SettingsOutcome::Started},
      {"cancel a move that is not known: nothing sent", [](auto& s, auto a) { s.cancelMove("d1", a); }, {},
       SettingsOutcome::Failed},
      {"answer an away disk: the drive's socket", [](auto& s, auto a) { s.answerAwayDisk("d1", 1, a); },
       {op + std::to_string(int(DaemonOp::storeAway))}, SettingsOutcome::Failed},
      {"a drive's limit: the drive's socket", [](auto& s, auto a) { s.setDriveLimit("d1", 5, a); },
       {op + std::to_string(int(DaemonOp::driveLimit))}, SettingsOutcome::Failed},
      {"rename: the gateway", [](auto& s, auto a) { s.renameDrive("d1", "Studio B", a); }, {"PATCH /v1/drives/d1"},
       SettingsOutcome::Done},
      {"who can open: the gateway", [](auto& s, auto a) { s.setWhoCanOpen("d1", WhoCanOpen::everyone, a); },
       {"PUT /v1/drives/d1/who-can-open"}, SettingsOutcome::Done},
      {"change access: the person's grant", [](auto& s, auto a) {
         s.changeAccess(bo(), "d1", DriveAccess::edit, std::nullopt, a);
       }, {"PATCH /v1/drives/d1/people/id_bo"}, SettingsOutcome::Done},
      {"remove from a drive: the person's grant", [](auto& s, auto a) { s.removeFromDrive(bo(), "d1", a); },
       {"DELETE /v1/drives/d1/people/id_bo?expect_grant_id=grant_bo"}, SettingsOutcome::Done},
      {"suspend: the organization's person", [](auto& s, auto a) { s.setSuspended("id_bo", "Bo", false, a); },
       {"POST /v1/orgs/org_1/people/id_bo/suspend"}, SettingsOutcome::Done},
      {"guest devices: the organization", [](auto& s, auto a) { s.setGuestDeviceLimit(3, a); },
       {"PUT /v1/orgs/org_1/guest-mac-limit"}, SettingsOutcome::Done},
      {"sign out: this device", [](auto& s, auto a) { s.signOutThisDevice(a); }, {"sign out dev_1"},
       SettingsOutcome::Started},
  };
  for (const Routed& row : table) {
    SCOPED_TRACE(row.name);
    LiveSettingsService service(all());
    sent.clear();
    const SettingsOutcome outcome = answered([&](SettingsAnswer a) { row.call(service, a); });
    EXPECT_EQ(outcome.kind(), row.kind) << outcome.text();
    EXPECT_EQ(sent.lines(), row.sent);
  }
}

TEST_F(ServicePieces, TheRestGoesWhereItBelongs) {
  LiveSettingsService service(all());
  sent.clear();
  // A refresh asks each drive's store; the update check and the sign-in are the program's.
  service.refresh();
  service.checkForUpdates();
  service.signIn();
  EXPECT_TRUE(spinUntil([&] { return sent.lines().size() == 3; }));
  // The store is asked on a worker, so its line may come before or after the other two.
  std::vector<std::string> lines = sent.lines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"sign in", "socket " + std::to_string(int(DaemonOp::storeStatus)),
                                             "update check"}));
  // The notification switch is saved in the defaults given.
  EXPECT_EQ(answered([&](SettingsAnswer a) { service.setNotification(NotificationKind::lowOnRoom, false, a); }),
            SettingsOutcome::done("Saved on this device only."));
  EXPECT_EQ(defaults.boolValue("notify.lowOnRoom"), std::optional<bool>(false));
  // The organization and a drive's people are read at the gateway.
  sent.clear();
  std::optional<OrgState> org;
  service.loadOrganization([&](const OrgState& s) { org = s; });
  EXPECT_TRUE(spinUntil([&] { return org.has_value(); }));
  std::optional<PeopleState> people;
  service.loadDrivePeople("d1", [&](const PeopleState& s) { people = s; });
  EXPECT_TRUE(spinUntil([&] { return people.has_value(); }));
  const std::vector<std::string> reads = sent.lines();
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.front(), "GET /v1/orgs/org_1/guest-mac-limit");
  EXPECT_NE(std::find_if(reads.begin(), reads.end(),
                         [](const std::string& l) { return l.starts_with("GET /v1/drives/d1/people"); }),
            reads.end());
}

TEST_F(ServicePieces, WithoutItsPiecesEachRequirementSaysSoAndSendsNothing) {
  LiveSettingsPieces p;
  p.disks = [this](const std::optional<std::string>&) { return listing; };
  LiveSettingsService service(std::move(p));
  const SettingsOutcome notHere = SettingsOutcome::failed(LiveSettingsService::kNotHere);
  const std::vector<std::pair<const char*, std::function<void(SettingsAnswer)>>> calls = {
      {"open at login", [&](auto a) { service.setOpenAtLogin(true, a); }},
      {"notification", [&](auto a) { service.setNotification(NotificationKind::saveLanded, true, a); }},
      {"default disk", [&](auto a) { service.setDefaultDisk(kBack, a); }},
      {"desktop settings", [&](auto a) { service.openSystemSettings(SystemSettingsPlace::storage, a); }},
      {"automatic limit", [&](auto a) { service.setAutomaticLimit(20, a); }},
      {"check a move", [&](auto a) { service.checkMove("d1", kBack, a); }},
      {"move", [&](auto a) { service.moveStore("d1", kBack, a); }},
      {"cancel", [&](auto a) { service.cancelMove("d1", a); }},
      {"let go", [&](auto a) { service.letGoOfAwayDisk("d1", a); }},
      {"away answer", [&](auto a) { service.answerAwayDisk("d1", 2, a); }},
      {"drive limit", [&](auto a) { service.setDriveLimit("d1", std::nullopt, a); }},
      {"mount when", [&](auto a) { service.setMountWhen("d1", mounting::Moment::signIn, true, a); }},
      {"clear cache", [&](auto a) { service.clearCache("d1", a); }},
      {"rename", [&](auto a) { service.renameDrive("d1", "B", a); }},
      {"colour", [&](auto a) { service.setColour("d1", "pitch", a); }},
      {"who can open", [&](auto a) { service.setWhoCanOpen("d1", WhoCanOpen::onlyAdded, a); }},
      {"change access", [&](auto a) { service.changeAccess(bo(), "d1", DriveAccess::view, std::nullopt, a); }},
      {"add people", [&](auto a) { service.addPeople({}, "d1", DriveAccess::view, std::nullopt, a); }},
      {"suspend", [&](auto a) { service.setSuspended("id_bo", "Bo", false, a); }},
      {"remove", [&](auto a) { service.removeFromDrive(bo(), "d1", a); }},
      {"sign out", [&](auto a) { service.signOutThisDevice(a); }},
      {"guest devices", [&](auto a) { service.setGuestDeviceLimit(2, a); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(answered(call), notHere);
  }
  // The interface's own bodies still answer as they do everywhere.
  EXPECT_EQ(answered([&](auto a) { service.askManager("d1", a); }).kind(), SettingsOutcome::NotAvailableYet);

  std::optional<std::string> report;
  service.mountThen("d1", [&](const std::string& s) { report = s; });
  EXPECT_TRUE(spinUntil([&] { return report.has_value(); }));
  EXPECT_EQ(report, std::optional<std::string>(LiveSettingsService::kNotHere));
  std::optional<OrgState> org;
  service.loadOrganization([&](const OrgState& s) { org = s; });
  EXPECT_TRUE(spinUntil([&] { return org.has_value(); }));
  EXPECT_EQ(org, OrgState{OrgState::Failed{LiveSettingsService::kNotHere}});
  std::optional<PeopleState> people;
  service.loadDrivePeople("d1", [&](const PeopleState& s) { people = s; });
  EXPECT_TRUE(spinUntil([&] { return people.has_value(); }));
  EXPECT_EQ(people, PeopleState{PeopleState::Failed{LiveSettingsService::kNotHere}});

  EXPECT_EQ(service.driveLimit("d1"), std::nullopt);
  EXPECT_EQ(service.soon(), liveSoon(std::nullopt));
  EXPECT_TRUE(service.moves().empty());
  EXPECT_TRUE(service.stores().empty());
  EXPECT_EQ(service.team(), TeamPeopleModel{});
  // Nothing to run: neither raises.
  service.checkForUpdates();
  service.signIn();
  service.forgetMove("d1");
}

TEST_F(ServicePieces, ChangedIsToldOncePerChangeOfTheStoresAndTheTeam) {
  LiveSettingsService service(all());
  int changes = 0, soonChanges = 0;
  QObject::connect(&service, &LiveSettingsService::changed, &service, [&] { ++changes; });
  QObject::connect(&service, &SettingsService::soonChanged, &service, [&] { ++soonChanges; });
  // The disks, read at the start, told nothing: they were read before anyone listened.
  // The store of a drive already on the disk chosen: the stores tell of it, nothing changed.
  std::optional<SettingsOutcome> outcome;
  service.checkMove("d1", DiskChoice{"Home", 100, true, true, 1000, std::nullopt},
                    [&](const SettingsOutcome& o) { outcome = o; });
  EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(changes, 0);
  // A daemon that does not move stores: told once, with the soon set, however often it says so.
  service.refresh();
  EXPECT_TRUE(spinUntil([&] { return service.servesMoves() == false; }));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(soonChanges, 1);
  EXPECT_TRUE(service.soon().contains(SettingsSoon::driveMove));
  sent.clear();
  service.refresh();
  EXPECT_TRUE(spinUntil([&] { return !sent.lines().empty(); }));
  EXPECT_TRUE(spinUntil([&] { return service.liveStores()->servesMoves() == false; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1);
  // A move being checked is a change of `moves`, told once.
  outcome.reset();
  service.checkMove("d1", kBack, [&](const SettingsOutcome& o) { outcome = o; });
  EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); }));
  const int afterCheck = changes;
  EXPECT_GE(afterCheck, 2);
  // The team: a member opened is one change; opening the same one again is none.
  service.liveTeam()->select("id_bo");
  EXPECT_EQ(changes, afterCheck + 1);
  EXPECT_EQ(service.team().selected, std::optional<std::string>("id_bo"));
  service.liveTeam()->select("id_bo");
  EXPECT_EQ(changes, afterCheck + 1);
}

TEST_F(ServicePieces, ThePiecesReadTheServicesOwnState) {
  LiveSettingsPieces p = all();
  p.signOut->online = {};
  p.watchPath = [](std::function<void(bool)> report) { report(false); };
  LiveSettingsService service(std::move(p));
  ASSERT_FALSE(service.online());
  // Signing out while offline words its answer from the service's own path.
  EXPECT_EQ(answered([&](auto a) { service.signOutThisDevice(a); }).text(),
            "You were offline, so the web may still list this device. Remove it from your devices when "
            "you\u2019re back.");
}

TEST_F(ServicePieces, TheProgramsPiecesAreAllMadeAndDoWithoutMissingModels) {
  LiveSettingsPieces p;
  SettingsProgramModels models;
  models.defaults = &defaults;
  joinProgram(p, models);
  LiveSettingsService service(std::move(p));
  EXPECT_NE(service.liveStores(), nullptr);
  EXPECT_NE(service.device(), nullptr);
  EXPECT_NE(service.drivePeople(), nullptr);
  EXPECT_NE(service.liveTeam(), nullptr);
  EXPECT_NE(service.driveActions(), nullptr);
  // Without the drive list no drive is on this device, and without the devices list this one is
  // not listed: the pieces say so themselves.
  EXPECT_EQ(answered([&](auto a) { service.setColour("d1", "pitch", a); }),
            SettingsOutcome::failed("Not saved. That drive isn\u2019t on this device."));
  EXPECT_EQ(answered([&](auto a) { service.signOutThisDevice(a); }),
            SettingsOutcome::failed("This device isn\u2019t listed yet. Sign out from Account, under My devices."));
  EXPECT_EQ(answered([&](auto a) { service.setNotification(NotificationKind::updateReady, true, a); }).kind(),
            SettingsOutcome::Done);
  EXPECT_EQ(defaults.boolValue("notify.updateReady"), std::optional<bool>(true));
  service.checkForUpdates();
  service.signIn();
}

}  // namespace
}  // namespace pelk::app::views
