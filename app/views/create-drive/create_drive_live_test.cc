// The new-drive sheet's live controller and journey at the gateway stand-in, with the built daemon
// that trusts this program as the application (it takes the new drive, operation 48, and lists it,
// operation 8) and a drive list polled from that daemon: the drive made as the draft says, the
// people added in two requests (only the Guest's with an end), the mount choices and the colour
// recorded, the drive recognised in the list by its id and landed on; and the ways it goes wrong.
// Needs root (the daemon's home is a tmpfs).
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/account/account_model.h"
#include "app/account/daemon_hand_down.h"
#include "app/account/people_wire.h"
#include "app/account/testing/at_standin.h"
#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/team_at_standin.h"
#include "app/account/testing/trust_file.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/mount_on_demand.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/views/create-drive/create_drive_journey.h"
#include "app/views/create-drive/create_drive_live.h"
#include "app/views/create-drive/model/cd_making.h"
#include "app/views/create-drive/model/cd_picker.h"
#include "platform/desktop/autostart_entry.h"

namespace pelk::app::views::createdrive {
namespace {

using account::testing::spinUntil;
using standin::Fault;

// Each test builds the sheet over a real daemon or none: signedIn makes the account and the drive
// list, sheetUp puts the controller and journey over them, and walk with createAndWait drives one
// drive through. What the sheet did is then read from the gateway's request log, the defaults and
// the icons, closed and landed records. signedIn must come before sheetUp, since pieces hands out
// raw pointers to the model and drive list.
class CreateDriveAtStandin : public account::testing::AtStandin<CreateDriveAtStandin> {
 public:
  static constexpr const char* kFolder = "create-drive-live";
  static void populate() {
    ASSERT_TRUE(account::testing::writeTrustFile(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE));
    account::testing::addAnaAndBo(*gateway);
    gateway->add_person({"id_gil", "gil@studio.test", std::string("Gil"), {}, {}, {}, {}});
  }

 protected:
  // Gil joins the new team as a Guest, which the level lowering and the 90-day end in the first
  // test depend on.
  void setUpCase() override {
    org = account::testing::newTeam(*gateway);
    gateway->add_member(org, "id_gil", "guest");
  }
  // Torn down from the top: the journey points at the controller, which was given raw pointers to
  // the model and drive list, so neither may go while it lives. Waiting for the pool and then
  // running the event loop once lets work already started finish here, and not during the next
  // test.
  void TearDown() override {
    journey.reset();
    live.reset();
    drives.reset();
    model.reset();
    mounting::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
  }

  // Signed in as Ana (or with the role given), with the daemon running and a drive list over it.
  void signedIn(const std::string& role = "owner", bool withDaemon = true) {
    if (withDaemon) {
      if (::geteuid() != 0) {
        GTEST_SKIP() << "the daemon's home is a tmpfs";
      }
      daemon = std::make_unique<account::testing::KeyedDaemon>(PELKOS_DAEMON_TRUSTING_PATH);
      ASSERT_TRUE(daemon->start().ok()) << daemon->log();
      fleet = std::make_shared<DaemonClient>(daemon->fleetSocket(), 30.0);
      rig.daemon = fleet.get();
      drives = std::make_unique<mounting::Drives>(
          mounting::testing::overServedDaemon(around, defaults, notifiers, *fleet, daemon->home()));
    }
    auto s = rig.storedSession(*gateway, std::chrono::seconds(2592000), org);
    ASSERT_TRUE(s);
    session = *s;
    // The role is changed only in this copy, so a member test tells the program it is a member
    // while nothing here changes Ana's role at the gateway. livePhase decides by this role.
    session.role = role;
    model = rig.make(gateway->base());
    model->setState(account::AccountState{account::AccountState::Session{session}});
    // Set only with a drive list, because the lambda uses drives without looking for null.
    if (drives) model->hooks().refreshDrives = [this] { drives->refresh(); };
  }

  CreateDrivePieces pieces() {
    CreateDrivePieces p;
    p.account = model.get();
    p.drives = drives.get();
    p.defaults = &defaults;
    p.people = account::PeopleSide{nullptr, account::GatewayRetry::Link::live(), [this] { return session; }};
    p.disk = "Test Disk";
    p.colours = {"ember", "pitch", "sage"};
    // The answer is the reason an icon could not be made, with nothing meaning success. The call
    // is recorded before the answer is given, so an empty icons list means no icon was asked for,
    // not that one failed.
    p.colourIcon = [this](const std::string& colour, const std::string& id) -> std::optional<std::string> {
      std::lock_guard g(iconsLock);
      icons.push_back(colour + " " + id);
      return iconFails;
    };
    p.loginRegistered = [this] { return desktop::autostartRegistered(autostart); };
    p.registerLogin = [this] { return desktop::writeAutostartEntry(autostart, "/opt/pelk/pelkDrive"); };
    p.now = [] { return PeopleDate(std::chrono::sys_days{std::chrono::year{2026} / 12 / 29}); };
    p.close = [this] { ++closed; };
    p.land = [this](const std::string& id) { landed.push_back(id); };
    return p;
  }
  // The sheet as it comes up: the live controller, the journey over it, the team read.
  void sheetUp(bool waitForTeam = true) {
    // A second call stands for closing and reopening the sheet. The old journey goes first because
    // it points at the old controller; the assignment below builds the new controller before it
    // destroys the old one, while the model and its creation carry over.
    journey.reset();
    live = std::make_unique<CreateDriveLive>(pieces());
    live->appear();
    journey = std::make_unique<CreateDriveJourney>();
    journey->setLive(live.get());
    if (!waitForTeam) return;
    // Waits for a team to be present, not for people in it: a failed read ends as an empty list
    // and passes here too.
    ASSERT_TRUE(spinUntil([&] { return live->context().team.has_value(); }));
  }
  // The draft walked to review as a person would: the name, a colour, who can open it, the people.
  void walk(const std::string& name, const std::string& colour, const std::string& who,
            const std::vector<std::string>& people, const std::string& level) {
    journey->setName(QString::fromStdString(name));
    journey->goOn();
    journey->pickColour(QString::fromStdString(colour));
    journey->goOn();
    journey->pickWho(QString::fromStdString(who));
    // The level goes in before the people, so a Guest picked afterwards meets a level already at
    // manage, which is the case the first test checks.
    journey->setLevel(QString::fromStdString(level));
    for (const std::string& id : people) journey->toggle(QString::fromStdString(id));
    journey->goOn();
    // A step that refuses to move on leaves the draft short of review, so a bad name or pick stops
    // the test here and not at a puzzling later check.
    ASSERT_EQ(journey->draft().step, CDStep::review);
  }
  // Create drive, to the account's end of it.
  void createAndWait() {
    journey->primary();
    // The wait ends on failure as well as success, so callers look at madeID to tell which. It
    // covers the account's work, not the daemon listing the drive.
    ASSERT_TRUE(spinUntil([&] { return !model->working(); }));
  }
  std::vector<standin::Logged> posts(const std::string& route) {
    std::vector<standin::Logged> out;
    // The log holds reads of the same route too, such as drivePage's GET, so only the POSTs are
    // kept, in the order they are logged.
    for (const auto& r : gateway->requests(route))
      if (r.method == "POST") out.push_back(r);
    return out;
  }
  // The creation's text is the new id only when the kind is created; for a failure it is the
  // sentence shown to the person. The kind is checked so that sentence can't pass for an id.
  std::string madeID() const {
    return model->creation() && model->creation()->kind == account::DriveCreation::Kind::created ? model->creation()->text
                                                                                               : "";
  }
  // The drive's people as the stand-in's page has them.
  std::optional<account::PeopleWire::DrivePage> drivePage(const std::string& id) {
    std::optional<account::PeopleWire::Answer> got;
    QObject context;
    account::sendPeopleRequest(account::PeopleSide{&context, account::GatewayRetry::Link::live(), [this] { return session; }},
                               "GET", "/v1/drives/" + id + "/people", std::nullopt, {}, "gone", "read the page",
                               [&](account::PeopleWire::Answer a) { got = a; });
    // No reply in time, a refusal and an unreadable page all come back as nothing, so a caller can
    // only tell that the page wasn't had.
    if (!spinUntil([&] { return got.has_value(); })) return std::nullopt;
    auto* ok = std::get_if<account::PeopleWire::Answer::Ok>(&got->value);
    return ok ? account::PeopleWire::readDrivePage(ok->body) : std::nullopt;
  }

  std::string org;
  account::testing::ModelRig rig;
  account::SignedIn session;
  // Members are built in this order and destroyed in reverse. defaults and autostart take their
  // paths from around, and notifiers takes centre and defaults, so those must stay above them.
  mounting::testing::ScriptedSurroundings around;
  desktop::Defaults defaults{around.home.path() + "/defaults.json"};
  mounting::testing::RecordingCentre centre;
  mounting::Notifiers notifiers{centre, defaults, {[this] { return around.clock->nowNanos(); }, [] {
                                                      return int64_t{1'700'000'000'000};
                                                    }}};
  std::string autostart = around.home.path() + "/config/autostart/pelkdrive.desktop";
  std::unique_ptr<account::testing::KeyedDaemon> daemon;
  std::shared_ptr<DaemonClient> fleet;
  std::unique_ptr<mounting::Drives> drives;
  std::unique_ptr<account::AccountModel> model;
  std::unique_ptr<CreateDriveLive> live;
  std::unique_ptr<CreateDriveJourney> journey;
  std::mutex iconsLock;
  std::vector<std::string> icons;
  std::optional<std::string> iconFails;
  int closed = 0;
  std::vector<std::string> landed;
};

TEST_F(CreateDriveAtStandin, AnOwnerMakesADriveForThePeopleSheAddsAndLandsOnIt) {
  ASSERT_NO_FATAL_FAILURE(signedIn());
  ASSERT_NO_FATAL_FAILURE(sheetUp());
  EXPECT_EQ(live->phase(), CDPhase{CDPhase::Ready{}});
  ASSERT_EQ(gateway->requests("orgs/{id}/people").size(), 1u) << "the team, read once";
  std::vector<std::string> offered;
  for (const auto& m : offeredPeople(live->context().team)) offered.push_back(m.id);
  EXPECT_EQ(offered, (std::vector<std::string>{"id_bo", "id_gil"})) << "not Ana, the owner and viewer";

  ASSERT_NO_FATAL_FAILURE(walk("Film", "Ember", "onlyAdded", {"id_bo", "id_gil"}, "manage"));
  // walk set manage before the Guest was picked, so this shows the draft itself being lowered, not
  // only creationOf at the moment of sending.
  EXPECT_EQ(journey->draft().level, DriveAccess::edit) << "a Guest picked takes Can manage away";
  journey->setMounting("signIn", true);
  journey->setMounting("startUp", true);
  ASSERT_NO_FATAL_FAILURE(createAndWait());

  const auto made = posts("orgs/{id}/drives");
  ASSERT_EQ(made.size(), 1u);
  const auto body = nlohmann::json::parse(made[0].body);
  EXPECT_EQ(body["display_name"], "Film");
  EXPECT_EQ(body["who_can_open"], "added");
  const std::string id = madeID();
  ASSERT_FALSE(id.empty()) << model->note() << daemon->log();

  // Two requests: the Member without an end, then the Guest with hers, 90 days out.
  const auto adds = posts("drives/{id}/people");
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(adds[0].body),
            nlohmann::json::parse(R"({"identity_ids":["id_bo"],"level":"edit","expires_at":null})"));
  // From 29 December 2026, 2 days reach the year's end, January takes 31 and February 28, and the
  // remaining 29 make it 29 March 2027.
  EXPECT_EQ(nlohmann::json::parse(adds[1].body),
            nlohmann::json::parse(R"({"identity_ids":["id_gil"],"level":"edit","expires_at":"2027-03-29T00:00:00Z"})"));
  const auto page = drivePage(id);
  ASSERT_TRUE(page);
  std::map<std::string, std::optional<std::string>> ends;
  for (const auto& row : page->people) ends[row.identityID] = row.expiresAt;
  // Checked before the map is indexed: operator[] would add a missing id_bo with no end, and the
  // next check would pass with Bo never added.
  ASSERT_TRUE(ends.contains("id_bo") && ends.contains("id_gil"));
  EXPECT_EQ(ends["id_bo"], std::nullopt) << "a Member beside a Guest keeps the drive";
  EXPECT_TRUE(ends["id_gil"]);

  mounting::MountOnDemand mounts(defaults);
  EXPECT_TRUE(mounts.isOn(mounting::Moment::signIn, id));
  EXPECT_TRUE(mounts.isOn(mounting::Moment::startUp, id));
  EXPECT_FALSE(defaults.boolValue(mounting::MountOnDemand::nowKey(id)));
  EXPECT_TRUE(desktop::autostartRegistered(autostart));
  EXPECT_EQ(icons, (std::vector<std::string>{"Ember " + id}));
  EXPECT_EQ(defaults.textValue("driveColour." + id), "Ember");
  EXPECT_EQ(live->context().peopleNote, std::nullopt);
  EXPECT_EQ(live->context().mountingNote, std::nullopt);

  // The daemon serves a new drive from its next start, which the account offers; taken here as the
  // person would, with this device's keys handed down again as the program does. The list polls on
  // its own clock in the program; here each look asks it again.
  ASSERT_EQ(rig.restarts.size(), 1u);
  ASSERT_TRUE(daemon->restart().ok()) << daemon->log();
  ASSERT_TRUE(account::DaemonDriveKeys::handDown(*fleet, rig.keys).ok()) << daemon->log();
  ASSERT_TRUE(spinUntil([&] {
    drives->refresh();
    // The whole phase is compared, so Created with listed false, which is what holds until the
    // drive list shows the drive, keeps the wait going.
    return live->phase() == CDPhase{CDPhase::Created{true}};
  })) << daemon->log();
  ASSERT_TRUE(live->listedDrive());
  EXPECT_EQ(live->listedDrive()->id(), id);
  EXPECT_TRUE(journey->view()["landsNow"].toBool());
  // beginLanding and landed are each called twice, to show that a repeat changes nothing: one id
  // in landed and no close.
  journey->beginLanding(false);
  EXPECT_TRUE(journey->landing());
  journey->beginLanding(false);
  journey->landed();
  journey->landed();
  EXPECT_EQ(landed, (std::vector<std::string>{id})) << "land, once";
  // Landing also clears the account's creation, so the next sheet starts with nothing held.
  EXPECT_EQ(model->creation(), std::nullopt);
  EXPECT_EQ(closed, 0);
}

TEST_F(CreateDriveAtStandin, AMemberIsToldWhomToAskAndNoTeamIsRead) {
  ASSERT_NO_FATAL_FAILURE(signedIn("member", false));
  ASSERT_NO_FATAL_FAILURE(sheetUp(false));
  EXPECT_EQ(live->phase(), (CDPhase{CDPhase::NotAllowed{"Ask an Owner or Admin of Team to make one for you."}}));
  EXPECT_TRUE(gateway->requests("orgs/{id}/people").empty());
  EXPECT_EQ(live->context().team, std::nullopt);
  // Create is pressed all the same: the role must stop the request, not just change the words on
  // the sheet.
  journey->primary();
  EXPECT_TRUE(posts("orgs/{id}/drives").empty());
}

TEST_F(CreateDriveAtStandin, ATeamThatCannotBeReadOffersNobody) {
  ASSERT_NO_FATAL_FAILURE(signedIn("owner", false));
  gateway->set_fault("orgs/{id}/people", Fault{Fault::Kind::Status, -1, "", "{}", 500});
  ASSERT_NO_FATAL_FAILURE(sheetUp());
  // An empty list and no list mean different things: no list means the team is still unread, while
  // an empty one means the read is over and the picker can say nobody.
  EXPECT_EQ(live->context().team, std::vector<TeamMember>{});
  journey->pickWho("onlyAdded");
  const QVariantMap picker = journey->view()["picker"].toMap();
  EXPECT_EQ(picker["state"].toString(), "nobody");
  EXPECT_EQ(around.log.matching("the team could not be read for New drive (failed 500); Add people now shows nobody").size(), 1u) << ::testing::PrintToString(around.log.lines());
}

TEST_F(CreateDriveAtStandin, AFailedAddKeepsTheDriveAndAnUnwritableAutostartTurnsStartUpOff) {
  ASSERT_NO_FATAL_FAILURE(signedIn());
  // A file where the autostart folder should be: the entry cannot be written.
  std::filesystem::create_directories(around.home.path() + "/config");
  std::ofstream(around.home.path() + "/config/autostart") << "not a folder";
  gateway->set_fault("drives/{id}/people", Fault{Fault::Kind::Status, -1, "", "{}", 500});
  ASSERT_NO_FATAL_FAILURE(sheetUp());
  ASSERT_NO_FATAL_FAILURE(walk("Plans", "pitch", "onlyAdded", {"id_bo"}, "view"));
  journey->setMounting("startUp", true);
  journey->setMounting("mountNow", true);
  ASSERT_NO_FATAL_FAILURE(createAndWait());
  const std::string id = madeID();
  ASSERT_FALSE(id.empty()) << model->note();

  // One person was picked, so peopleNotAdded(1) words it as the person and not as a count.
  EXPECT_EQ(live->context().peopleNote,
            "The drive is made, but the person you picked weren\u2019t added. Add them on its Access.");
  EXPECT_EQ(live->context().mountingNote, kMountingNote);
  mounting::MountOnDemand mounts(defaults);
  EXPECT_FALSE(mounts.isOn(mounting::Moment::startUp, id)) << "turned off again";
  EXPECT_FALSE(mounts.isOn(mounting::Moment::signIn, id));
  EXPECT_EQ(defaults.boolValue(mounting::MountOnDemand::nowKey(id)), true);
  EXPECT_TRUE(icons.empty()) << "pitch, the palette's Pitch, makes no icon";
  EXPECT_EQ(defaults.textValue("driveColour." + id), std::nullopt);
  EXPECT_EQ(around.log.matching("new drive " + id + ": the people picked were not added (failed 500)").size(), 1u) << ::testing::PrintToString(around.log.lines());
  EXPECT_EQ(around.log.matching("login item not registered for " + id + ", so mount at startup is off").size(), 1u) << ::testing::PrintToString(around.log.lines());

  // The review says so once made, under the made line.
  ASSERT_TRUE(spinUntil([&] { return live->phase().is<CDPhase::Created>(); }));
  const QVariantList lines = journey->view()["lines"].toList();
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[1].toMap()["text"].toString().toStdString(), kMountingNote);
}

TEST_F(CreateDriveAtStandin, AnIconThatFailsKeepsPitch) {
  ASSERT_NO_FATAL_FAILURE(signedIn());
  iconFails = "no art for Ember";
  ASSERT_NO_FATAL_FAILURE(sheetUp());
  // Bo is picked although everyone can open the drive, to show that creationOf leaves the picks
  // out unless who is onlyAdded.
  ASSERT_NO_FATAL_FAILURE(walk("Film", "Ember", "everyone", {"id_bo"}, "edit"));
  ASSERT_NO_FATAL_FAILURE(createAndWait());
  const std::string id = madeID();
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(posts("drives/{id}/people").empty()) << "everyone adds nobody";
  // Pitch is kept by storing no colour at all, and not by storing its name.
  EXPECT_EQ(defaults.textValue("driveColour." + id), std::nullopt);
  EXPECT_EQ(around.log.matching("new drive " + id + " kept Pitch: Ember was not applied (no art for Ember)").size(), 1u) << ::testing::PrintToString(around.log.lines());
  mounting::MountOnDemand mounts(defaults);
  EXPECT_FALSE(mounts.isOn(mounting::Moment::signIn, id));
  EXPECT_FALSE(defaults.boolValue(mounting::MountOnDemand::nowKey(id)));
}

TEST_F(CreateDriveAtStandin, AReopenedSheetClearsAFinishedCreationButNotOneInFlight) {
  ASSERT_NO_FATAL_FAILURE(signedIn());
  // The delayed answer keeps the creation in flight while the sheet is closed and opened again
  // below.
  gateway->set_fault("orgs/{id}/drives", Fault{Fault::Kind::Delay, 1, "", "{}", 500, 1500});
  ASSERT_NO_FATAL_FAILURE(sheetUp());
  ASSERT_NO_FATAL_FAILURE(walk("Film", "Pitch", "everyone", {}, "edit"));
  journey->primary();
  ASSERT_TRUE(model->creation());
  EXPECT_EQ(live->phase(), CDPhase{CDPhase::Creating{}});

  // Closed and opened again while the drive is being made: in flight it stays, and the new sheet,
  // which sent nothing, is ready.
  ASSERT_NO_FATAL_FAILURE(sheetUp(false));
  EXPECT_EQ(model->creation()->kind, account::DriveCreation::Kind::creating);
  // livePhase asks what this sheet sent before it looks at the creation, so another sheet's
  // creation leaves this one at Ready.
  EXPECT_EQ(live->phase(), CDPhase{CDPhase::Ready{}});
  ASSERT_TRUE(spinUntil([&] { return !model->working(); }));
  ASSERT_EQ(model->creation()->kind, account::DriveCreation::Kind::created);

  // Opened again once it is made: forgotten. Land without a listed drive only closes.
  ASSERT_NO_FATAL_FAILURE(sheetUp(false));
  EXPECT_EQ(model->creation(), std::nullopt);
  live->land();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(landed.empty());
}

}  // namespace
}  // namespace pelk::app::views::createdrive
