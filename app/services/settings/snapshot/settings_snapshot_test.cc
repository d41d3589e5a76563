// The whole snapshot: who is looking, the device's switches, the storage figures and disks, and
// the account, each from the facts the places view copies out of the live models.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/services/settings/snapshot/settings_snapshot.h"
#include "app/services/settings/snapshot/testing/snapshot_fixture.h"

namespace pelk::app::views {
namespace {

using namespace SettingsSnapshot;
using testing::memberInputs;
using testing::mountOf;
using testing::TableDefaults;
using testing::transferOf;
using Session = SnapshotInputs::Session;

// The cases vary the free figure and the internal flag. Connected stays true and the total stays
// 1000, so a disk built here can't equal the stand-alone entry made for a remembered disk that is
// not plugged in, which has neither.
DiskChoice disk(std::string name, std::string path, uint64_t free = 100, bool internal = false) {
  return DiskChoice{std::move(name), free, internal, true, uint64_t{1000}, std::move(path)};
}

// limitFree wins over free when it is given: room(9000) shows 9000 and room(9000, 3000) shows
// 3000.
models::DiskRoom room(uint64_t free, std::optional<uint64_t> limitFree = std::nullopt,
                      models::DiskRoom::State state = models::DiskRoom::State::normal) {
  models::DiskRoom r;
  r.free = free;
  r.limitFree = limitFree;
  r.state = state;
  return r;
}

// The name and the signed-in state are read in two places, the context and the account, so both
// are checked against the same expected values.
TEST(SettingsSnapshot, ContextAndAccountFollowTheSession) {
  // A Session lists the role, the organization, the optional display name and the email, in that
  // order. "Owner" matches because the role is compared in lower case, "superuser" falls back to
  // member, and a missing display name is replaced by the email.
  const struct {
    const char* name;
    std::optional<Session> session;
    TeamRole role;
    std::string myName, orgName, email;
  } cases[] = {
      {"signed out", std::nullopt, TeamRole::member, "", "", ""},
      {"an owner written with a capital", Session{"Owner", "Atelier", "Ann", "ann@x.io"}, TeamRole::owner, "Ann",
       "Atelier", "ann@x.io"},
      {"an admin", Session{"admin", "Atelier", "Ann", "ann@x.io"}, TeamRole::admin, "Ann", "Atelier", "ann@x.io"},
      {"a guest", Session{"guest", "Atelier", "Ann", "ann@x.io"}, TeamRole::guest, "Ann", "Atelier", "ann@x.io"},
      {"a role that is none of the four", Session{"superuser", "Atelier", "Ann", "ann@x.io"}, TeamRole::member, "Ann",
       "Atelier", "ann@x.io"},
      {"no display name", Session{"member", "Atelier", std::nullopt, "ann@x.io"}, TeamRole::member, "ann@x.io",
       "Atelier", "ann@x.io"},
  };
  TableDefaults defaults;
  for (const auto& c : cases) {
    // The inputs are built again for each case, so no fact set by one case reaches the next.
    SnapshotInputs in = memberInputs();
    in.session = c.session;
    const SettingsData d = snapshot(in, *defaults);
    EXPECT_EQ(d.context.role, c.role) << c.name;
    EXPECT_EQ(d.context.myName, c.myName) << c.name;
    EXPECT_EQ(d.context.orgName, c.orgName) << c.name;
    // The role can't tell whether anyone is signed in: the signed-out case and the "superuser"
    // case both give member, and only the presence of the session separates them.
    EXPECT_EQ(d.context.signedIn, c.session.has_value()) << c.name;
    EXPECT_EQ(d.account.name, c.myName) << c.name;
    EXPECT_EQ(d.account.email, c.email) << c.name;
  }
}

// Either answer makes the context answering, but teamLoaded follows the drive list alone. With
// transfers true and backend false, answering is true while teamLoaded stays false.
TEST(SettingsSnapshot, AnsweringOnceEitherTheTransfersOrTheDriveListAnswered) {
  const struct {
    bool transfers, backend, answering;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.transfersAnswered = c.transfers;
    in.backendAnswered = c.backend;
    // Being offline is kept apart from answering: online is false in all four cases, and three of
    // them still answer.
    in.online = false;
    // A fixed instant rather than the current time, so lastUpdated can be compared exactly.
    in.offlineSince = std::chrono::system_clock::time_point{std::chrono::seconds{1772456700}};
    const SettingsContext ctx = snapshot(in, *defaults).context;
    EXPECT_EQ(ctx.answering, c.answering) << c.transfers << c.backend;
    EXPECT_EQ(ctx.teamLoaded, c.backend) << c.transfers << c.backend;
    EXPECT_FALSE(ctx.online);
    EXPECT_EQ(ctx.lastUpdated, in.offlineSince);
  }
}

// A switch that was never written counts as on, and so does a value of the wrong type: the text
// "false" is not the boolean false. Reading the key as a plain boolean with a false default would
// turn new installations silent.
TEST(SettingsSnapshot, AKindIsOffOnlyForAStoredFalse) {
  const struct {
    const char* name;
    TableDefaults defaults;
    bool lowOnRoomOn;
  } cases[] = {
      {"false", TableDefaults{{"notify.lowOnRoom", false}}, false},
      {"a text", TableDefaults{{"notify.lowOnRoom", std::string("false")}}, true},
      {"missing", TableDefaults{}, true},
      {"true", TableDefaults{{"notify.lowOnRoom", true}}, true},
  };
  for (const auto& c : cases) {
    const DeviceSettingsState dev = snapshot(memberInputs(), *c.defaults).device;
    EXPECT_EQ(dev.categoriesOn.count(NotificationKind::lowOnRoom) == 1, c.lowOnRoomOn) << c.name;
    // The table names one key at most, so these two kinds have no stored value and must stay on
    // whatever lowOnRoom holds.
    EXPECT_EQ(dev.categoriesOn.count(NotificationKind::saveLanded), 1u) << c.name;
    EXPECT_EQ(dev.categoriesOn.count(NotificationKind::updateReady), 1u) << c.name;
  }
  // updateReady is counted in what is on but not offered on the page.
  TableDefaults updatesOff{{"notify.updateReady", false}};
  const DeviceSettingsState dev = snapshot(memberInputs(), *updatesOff).device;
  // A set compares by content, so the order written here does not matter; updateReady is missing
  // because its stored value is false.
  EXPECT_EQ(dev.categoriesOn, (std::set<NotificationKind>{NotificationKind::deviceWantsToJoin,
                                                          NotificationKind::saveLanded, NotificationKind::lowOnRoom}));
  // A vector compares in order, so the sequence of the kinds is checked too. It has the same three
  // kinds as the set above only because updateReady is off here.
  EXPECT_EQ(dev.kinds, (std::vector<NotificationKind>{NotificationKind::deviceWantsToJoin,
                                                      NotificationKind::saveLanded, NotificationKind::lowOnRoom}));
}

// The extension's three states map to an optional: unknown becomes none rather than false, which
// keeps "not known yet" apart from "turned off".
TEST(SettingsSnapshot, DeviceCopiesTheServiceAndTheExtension) {
  using Finder = models::FinderExtensionModel::Status;
  const struct {
    Finder status;
    std::optional<bool> on;
  } cases[] = {{Finder::unknown, std::nullopt}, {Finder::enabled, true}, {Finder::disabled, false}};
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.finderStatus = c.status;
    in.login = DeviceSettingsState::Login::needsApproval;
    in.notificationsAllowed = false;
    const DeviceSettingsState dev = snapshot(in, *defaults).device;
    EXPECT_EQ(dev.finderExtensionOn, c.on);
    EXPECT_EQ(dev.login, DeviceSettingsState::Login::needsApproval);
    // The whole optional is compared because testing it as a condition would only tell whether it
    // holds a value, not that the value is false.
    EXPECT_EQ(dev.notificationsAllowed, std::optional<bool>(false));
    EXPECT_FALSE(dev.loading);
    EXPECT_FALSE(dev.saveError);
  }
}

// The order of choice is the remembered path, then the listing's current disk, then an entry made
// from the cache's volume. A remembered disk that is absent is still shown, as not connected,
// instead of giving way to the current disk.
TEST(SettingsSnapshot, TheDefaultDiskIsTheRememberedOneOrTheCacheDisk) {
  const DiskChoice studio = disk("Studio", "/media/ann/Studio");
  const DiskChoice home = disk("Home", "/home", 500, true);
  // Nothing can be measured on an absent disk, so it has free 0 and no total, but it keeps the
  // remembered path.
  const DiskChoice notPluggedIn{"Archive", 0, false, false, std::nullopt, std::string("/media/ann/Archive")};
  // With no remembered name, the last part of the path serves as the name: "/mnt/Reel" gives
  // "Reel".
  const DiskChoice namedByPath{"Reel", 0, false, false, std::nullopt, std::string("/mnt/Reel")};
  // The free figure is 0 because no room is known in these inputs. For the same reason the current
  // disk keeps its listed 500 in the cases that expect it.
  const DiskChoice cacheVolume{"System", 0, true, true, std::nullopt, std::nullopt};
  const struct {
    const char* name;
    // The match is by path, and the listing's name then wins over the stored one: a disk
    // remembered as "Old name" is shown as "Studio".
    TableDefaults defaults;
    std::optional<DiskChoice> current;
    DiskChoice expected;
  } cases[] = {
      {"remembered and connected",
       TableDefaults{{"storage.defaultDisk", std::string("/media/ann/Studio")},
                     {"storage.defaultDiskName", std::string("Old name")}},
       home, studio},
      {"remembered, not connected",
       TableDefaults{{"storage.defaultDisk", std::string("/media/ann/Archive")},
                     {"storage.defaultDiskName", std::string("Archive")}},
       home, notPluggedIn},
      {"remembered without a name", TableDefaults{{"storage.defaultDisk", std::string("/mnt/Reel")}}, home,
       namedByPath},
      {"none remembered: the listing's current disk", TableDefaults{}, home, home},
      {"none remembered and no current disk: the cache's volume", TableDefaults{}, std::nullopt, cacheVolume},
  };
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    // Neither Archive nor Reel is in this list, which is what makes them count as not connected.
    in.disks.eligible = {home, studio};
    in.disks.current = c.current;
    EXPECT_EQ(snapshot(in, *c.defaults).storage.defaultDisk, c.expected) << c.name;
  }
}

TEST(SettingsSnapshot, WithoutEligibleDisksTheCacheDiskIsTheOnlyOne) {
  TableDefaults defaults;
  SnapshotInputs in = memberInputs();
  // The limit's figure is the one expected below: 4000, not 7000.
  in.cache.room = room(7000, 4000);
  in.disks.excluded = true;
  const StorageState s = snapshot(in, *defaults).storage;
  const DiskChoice cacheVolume{"System", 4000, true, true, std::nullopt, std::nullopt};
  EXPECT_EQ(s.disks, std::vector<DiskChoice>{cacheVolume});
  EXPECT_TRUE(s.someDisksExcluded);

  // Once there are eligible disks, they replace the entry made from the cache's volume. The
  // measured 4000 shows on neither, since it is meant only for the entry that matches the
  // listing's current disk.
  in.disks.eligible = {disk("Home", "/home"), disk("Studio", "/media/ann/Studio")};
  EXPECT_EQ(snapshot(in, *defaults).storage.disks, in.disks.eligible);
}

// Settings › Storage names the cache's disk in its disk menu, as the default disk and in the usage
// line: each says the same free figure, the daemon's once it has measured the disk.
TEST(SettingsSnapshot, OneDiskShowsOneFreeFigure) {
  // The same disk is used as an eligible entry and as the current one. Name and path must both
  // agree for the measured figure to reach the entry in the menu.
  const DiskChoice home = disk("Home", "/home", 500, true);
  const DiskChoice studio = disk("Studio", "/media/ann/Studio", 700);
  const struct {
    const char* name;
    std::optional<models::DiskRoom> room;
    // The figure expected on each line that names Home. Before a measurement it is the listing's
    // 500, afterwards the room's figure, with limitFree going first.
    uint64_t homeFree;
  } cases[] = {
      {"the room not measured yet: the listing's figure", std::nullopt, 500},
      {"measured", room(9000), 9000},
      {"measured on the limit's volume", room(9000, 3000), 3000},
  };
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.disks.eligible = {home, studio};
    in.disks.current = home;
    in.cache.room = c.room;
    const StorageState s = snapshot(in, *defaults).storage;
    EXPECT_EQ(s.free, c.homeFree) << c.name;
    EXPECT_EQ(s.defaultDisk.free, c.homeFree) << c.name;
    // An ASSERT, since the indexing below would read past the end of a shorter list.
    ASSERT_EQ(s.disks.size(), 2u) << c.name;
    // The eligible order is kept, so Home is at 0 and Studio at 1.
    EXPECT_EQ(s.disks[0].free, c.homeFree) << c.name;
    EXPECT_EQ(s.disks[1].free, 700u) << c.name << ": another disk keeps its own figure";
  }
}

// Without a room the storage is measuring and free is 0, so that 0 means "not known" and not
// "full". With a room, the limit is held in the three states other than normal; a limitFree below
// free does not hold it.
TEST(SettingsSnapshot, TheRoomGivesMeasuringFreeAndTheHeldLimit) {
  using State = models::DiskRoom::State;
  const struct {
    const char* name;
    std::optional<models::DiskRoom> room;
    bool measuring;
    uint64_t free;
    bool held;
  } cases[] = {
      {"not known", std::nullopt, true, 0, false},
      {"normal", room(9000), false, 9000, false},
      {"the limit's own volume", room(9000, 3000), false, 3000, false},
      {"cache paused", room(9000, std::nullopt, State::cachePaused), false, 9000, true},
      {"saves low", room(9000, std::nullopt, State::savesLow), false, 9000, true},
      {"saves paused", room(9000, std::nullopt, State::savesPaused), false, 9000, true},
  };
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.cache.room = c.room;
    const StorageState s = snapshot(in, *defaults).storage;
    EXPECT_EQ(s.measuring, c.measuring) << c.name;
    EXPECT_EQ(s.free, c.free) << c.name;
    EXPECT_EQ(s.limitHeld, c.held) << c.name;
  }
}

// Converting a double outside the range of int64_t is undefined in C++, so the bounds must be
// tested before the conversion. Infinity gives 0 while 1e300 gives the maximum: a value that is
// not finite is treated as no budget, a huge finite one is capped.
TEST(SettingsSnapshot, TheBudgetAsWholeGigabytes) {
  // This is 2^63 - 1, which a double can't hold exactly: it rounds up to 2^63. A check for
  // "greater than the maximum" would therefore let 2^63 itself through to the conversion, so that
  // value has to be capped as well.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const struct {
    double budget;
    int64_t gb;
  } cases[] = {
      {12.7, 12},
      {20.0, 20},
      {0.4, 0},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {-3.5, 0},
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      {9223372036854775808.0, kMax},                 // 2^63 itself
      {1e300, kMax},
  };
  TableDefaults defaults;
  for (const auto& c : cases) {
    // The function is called directly, and the same budget then goes through the snapshot, which
    // shows that storage uses this rounding and not one of its own.
    EXPECT_EQ(wholeGB(c.budget), c.gb) << c.budget;
    SnapshotInputs in = memberInputs();
    in.cache.budgetGB = c.budget;
    EXPECT_EQ(snapshot(in, *defaults).storage.limitGB, c.gb) << c.budget;
  }
}

// The button's words appear only when the foreign text and the action are both there. The engine
// then picks the words: moved has its own, and an unknown engine reads like another copy.
TEST(SettingsSnapshot, TheTakeOverNeedsTheForeignTextAndTheAction) {
  using Engine = DaemonIdentity::Engine;
  const std::string foreign = "Another copy of PELK DRIVE is connected to your drives.";
  const struct {
    const char* name;
    std::optional<std::string> foreign;
    bool canTakeOver;
    Engine engine;
    std::optional<std::string> takeOver;
  } cases[] = {
      {"moved", foreign, true, Engine::moved, "Reconnect from here"},
      {"another copy", foreign, true, Engine::anotherCopy, "Use this copy"},
      {"unknown engine", foreign, true, Engine::unknown, "Use this copy"},
      {"no action", foreign, false, Engine::moved, std::nullopt},
      {"no foreign text", std::nullopt, true, Engine::moved, std::nullopt},
  };
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.cache.foreign = c.foreign;
    in.canTakeOver = c.canTakeOver;
    in.cache.engine = c.engine;
    const StorageState s = snapshot(in, *defaults).storage;
    EXPECT_EQ(s.takeOver, c.takeOver) << c.name;
    // The error does not depend on the action: in the "no action" case the foreign text is still
    // shown, just without a button.
    EXPECT_EQ(s.error, c.foreign) << c.name;
  }
}

TEST(SettingsSnapshot, StorageCopiesTheCacheFiguresAndListsTheDrives) {
  TableDefaults defaults;
  SnapshotInputs in = memberInputs();
  // This figure comes back as the storage's used bytes, so what the page calls used is what the
  // cache could free. Kept-offline bytes are reported separately and not added in.
  in.cache.freeableBytes = 123;
  in.cache.keptOfflineBytes = 456;
  // One drive has a mount path and the other has none; both must be listed, in the order of the
  // mounts.
  in.mounts = {mountOf("d-1", "Footage", "/run/pelk/d-1"), mountOf("d-2", "Plates")};
  const SettingsData d = snapshot(in, *defaults);
  EXPECT_EQ(d.storage.used, 123u);
  EXPECT_EQ(d.storage.keptOffline, 456u);
  EXPECT_EQ(d.storage.stops, in.cache.limitStops);
  // The third value of a location is none for both drives, with or without a mount path.
  EXPECT_EQ(d.storage.drives, (std::vector<StorageState::DriveLocation>{{"d-1", "Footage", std::nullopt},
                                                                          {"d-2", "Plates", std::nullopt}}));
  EXPECT_FALSE(d.storage.teamDefaultNote);
  ASSERT_EQ(d.drives.size(), 2u);
  EXPECT_EQ(d.drives[0].id, "d-1");
  EXPECT_EQ(d.drives[1].id, "d-2");
  EXPECT_FALSE(d.organization);
}

// The result is a number of rows, not of bytes: rows owing 10, 0 and 1 give 2. Rows are counted
// across drives, whether their text is a drive's id ("d-1") or its name ("Footage").
TEST(SettingsSnapshot, UploadingCountsOnlyRowsThatOweBytes) {
  const struct {
    const char* name;
    std::vector<models::Transfer> rows;
    int64_t uploading;
  } cases[] = {
      {"no rows", {}, 0},
      {"every row owes nothing", {transferOf("d-1", 0), transferOf("d-2", 0)}, 0},
      {"two of three owe", {transferOf("d-1", 10), transferOf("d-1", 0), transferOf("Footage", 1)}, 2},
  };
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.transfers = c.rows;
    EXPECT_EQ(snapshot(in, *defaults).account.uploading, c.uploading) << c.name;
  }
}

TEST(SettingsSnapshot, AccountListsTheDevicesAndTheLeftNote) {
  TableDefaults defaults;
  SnapshotInputs in = memberInputs();
  account::ControlPlane::Device laptop;
  laptop.id = "dev-1";
  laptop.name = "Ann's laptop";
  account::ControlPlane::Device desk;
  desk.id = "dev-2";
  desk.name = "Desk";
  in.devices = {laptop, desk};
  // This device is recognised by its id, so the second entry is marked and the first is not. The
  // list keeps the order in which the devices came.
  in.thisDeviceID = "dev-2";
  AccountSettingsState a = snapshot(in, *defaults).account;
  // Stops the test here on a wrong count, before the entries are indexed.
  ASSERT_EQ(a.devices.size(), 2u);
  EXPECT_EQ(a.devices[0].id, "dev-1");
  EXPECT_FALSE(a.devices[0].thisDevice);
  EXPECT_TRUE(a.devices[1].thisDevice);
  EXPECT_FALSE(a.leftNote) << "an empty note is none";
  EXPECT_FALSE(a.loading);
  EXPECT_FALSE(a.error);

  // Only the note changes, on the same inputs; the snapshot is built again because the earlier
  // result is a separate value that does not follow them.
  in.devicesNote = "This device was signed out.";
  EXPECT_EQ(snapshot(in, *defaults).account.leftNote, in.devicesNote);
}

// Views skip a snapshot that compares equal, so a change of any one field must break equality:
// one left out never reaches the page (a disk plugged in, the sharing facts that pick the tabs).
TEST(DriveSettingsEquality, AChangeOfAnyOneFieldBreaksIt) {
  using Change = std::function<void(DriveSettings&)>;
  // Shared by the rows that need a disk. They capture it by reference, so it must outlive the
  // array.
  const DiskChoice other{"Studio", 1, false, true, std::nullopt, std::nullopt};
  // Each row must write a value that differs from the one in `base`, or its check fails even with
  // a correct comparison. For optional fields being present is enough: guestEnds is set to the
  // clock's epoch, which still differs from none. A new field of DriveSettings needs a row of its
  // own, since the loop tests only what is listed.
  const std::pair<const char*, Change> changes[] = {
      {"isGuest", [](DriveSettings& d) { d.isGuest = true; }},
      {"guestEnds", [](DriveSettings& d) { d.guestEnds = std::chrono::system_clock::time_point{}; }},
      {"sharedBy", [](DriveSettings& d) { d.sharedBy = "Other"; }},
      {"managers", [](DriveSettings& d) { d.managers = {"Bo"}; }},
      {"reachedOnlyByEveryone", [](DriveSettings& d) { d.reachedOnlyByEveryone = {"Bo"}; }},
      {"peopleCount", [](DriveSettings& d) { d.peopleCount = 3; }},
      {"linkCount", [](DriveSettings& d) { d.linkCount = 3; }},
      {"teamBytes", [](DriveSettings& d) { d.teamBytes = 3; }},
      {"onlyDrive", [](DriveSettings& d) { d.onlyDrive = true; }},
      {"savedNote", [](DriveSettings& d) { d.savedNote = "Saved."; }},
      {"renamedBy", [](DriveSettings& d) { d.renamedBy = DriveSettings::RenamedBy{"Bo", "New", {}}; }},
      {"appDefault", [&](DriveSettings& d) { d.appDefault = other; }},
      {"storePath", [](DriveSettings& d) { d.storePath = "~/x"; }},
      {"otherDisks", [&](DriveSettings& d) { d.otherDisks = {other}; }},
      {"sharedLimitGB", [](DriveSettings& d) { d.sharedLimitGB = 9; }},
      {"maxLimitGB", [](DriveSettings& d) { d.maxLimitGB = 9; }},
      {"waitingFiles", [](DriveSettings& d) { d.waitingFiles = 9; }},
      {"uploadsElsewhere", [](DriveSettings& d) { d.uploadsElsewhere = DriveSettings::UploadsElsewhere{1, "Desk"}; }},
      {"id", [](DriveSettings& d) { d.id = "d-9"; }},
      {"name", [](DriveSettings& d) { d.name = "Other"; }},
      {"colour", [](DriveSettings& d) { d.colour = "blue"; }},
      {"mounted", [](DriveSettings& d) { d.mounted = true; }},
      {"myAccess", [](DriveSettings& d) { d.myAccess = DriveAccess::view; }},
      {"whoCanOpen", [](DriveSettings& d) { d.whoCanOpen = WhoCanOpen::onlyAdded; }},
      {"colourLine", [](DriveSettings& d) { d.colourLine = "Applying"; }},
      {"colourBusy", [](DriveSettings& d) { d.colourBusy = true; }},
      {"teamLoading", [](DriveSettings& d) { d.teamLoading = true; }},
      {"location", [&](DriveSettings& d) { d.location = other; }},
      {"locationMissing", [](DriveSettings& d) { d.locationMissing = true; }},
      {"measuring", [](DriveSettings& d) { d.measuring = true; }},
      {"used", [](DriveSettings& d) { d.used = 1; }},
      {"free", [](DriveSettings& d) { d.free = 1; }},
      {"diskLow", [](DriveSettings& d) { d.diskLow = true; }},
      {"ownLimitGB", [](DriveSettings& d) { d.ownLimitGB = 4; }},
      {"keptOffline", [](DriveSettings& d) { d.keptOffline = 1; }},
      {"mountWhenISignIn", [](DriveSettings& d) { d.mountWhenISignIn = true; }},
      {"mountWhenComputerStarts", [](DriveSettings& d) { d.mountWhenComputerStarts = true; }},
      {"waitingBytes", [](DriveSettings& d) { d.waitingBytes = 1; }},
      {"move", [](DriveSettings& d) { d.move = models::Move::Done{"Studio"}; }},
      {"kept", [](DriveSettings& d) { d.kept = {KeptState::Unavailable{"No list."}}; }},
      {"retire", [](DriveSettings& d) { d.retire = {RetireState::Retiring{}}; }},
  };
  // These three get real values, so the id, name and colour rows replace one text with another
  // instead of filling an empty one.
  DriveSettings base;
  base.id = "d-1";
  base.name = "Footage";
  base.colour = "pitch";
  // The control for the loop below: an untouched copy must be equal. Without it, a comparison that
  // called everything different would pass each row.
  EXPECT_EQ(DriveSettings(base), base);
  for (const auto& [field, change] : changes) {
    // Starts from `base` again for each row, so exactly one field differs. If changes piled up,
    // the difference left by an earlier row would hide a field that the comparison leaves out.
    DriveSettings changed = base;
    change(changed);
    EXPECT_NE(changed, base) << field;
  }
}

}  // namespace
}  // namespace pelk::app::views
