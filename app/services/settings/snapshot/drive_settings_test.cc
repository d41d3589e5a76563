// The builders of the snapshot's parts: a drive's settings, a device row, the updates state and the
// diagnostics figures with their drive lines.
#include <gtest/gtest.h>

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
using Mount = SnapshotInputs::Mount;

// Handed straight to driveSettings as the cache disk, so these tests don't depend on how
// cacheDiskChoice picks one. The name is what matters most: disks sharing it are left out of
// otherDisks.
const DiskChoice kCacheDisk{"Home", 5000, true, true, uint64_t{9000}, std::string("/home")};

// Resident is the whole; the other three are the parts that driveSettings takes away from it to
// get the cache's share, so their order matters at the call sites below.
models::DriveSpace space(uint64_t resident, uint64_t kept, uint64_t waiting, uint64_t inTrash) {
  models::DriveSpace s;
  s.resident = resident;
  s.keptOffline = kept;
  s.waiting = waiting;
  s.inTrash = inTrash;
  return s;
}

// Builds the first mount alone, so a test must list at least one. The other mounts still count,
// since waiting rows matched by name are checked against the whole list.
DriveSettings first(const SnapshotInputs& in, const desktop::Defaults& defaults) {
  return driveSettings(in, in.mounts.front(), kCacheDisk, defaults);
}

// Gives a marker text for any other alternative, so a wrong kind of state shows up as a readable
// mismatch instead of an exception from std::get.
std::string keptText(const DriveSettings& d) {
  const auto* unavailable = std::get_if<KeptState::Unavailable>(&d.kept.value);
  return unavailable ? unavailable->sentence : "(not unavailable)";
}

// A second copy of the builder's own sentence, which is private to its file. A change of wording
// has to be made in both places.
constexpr const char* kKeptSentence =
    "The list of what\u2019s kept offline arrives in a later version. Files shows it with the green badge.";

// The share used is resident less kept, waiting and trash: 10000 - (1000 + 2000 + 3000) = 4000.
// When the parts add up to more than the whole, as 60 + 30 + 20 against 100, it stops at 0 instead
// of wrapping round. Two parts of the largest value check that the sum itself saturates; the text
// then reads 9.22 EB, because the byte formatter caps at the signed 64-bit maximum. Measuring is
// true only while the whole map is absent, not when this one drive lacks an entry.
TEST(DriveSettingsBuilder, SpaceFiguresFromThePerDriveEntry) {
  constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max();
  const struct {
    const char* name;
    std::optional<std::map<std::string, models::DriveSpace>> perDrive;
    bool measuring;
    uint64_t used, kept, waiting;  // waiting: what the cache holds unsent, kept out of `used`
    std::string keptText;
  } cases[] = {
      {"no per-drive figures yet", std::nullopt, true, 0, 0, 0, kKeptSentence},
      {"figures, but none for this drive", std::map<std::string, models::DriveSpace>{{"d-2", space(9, 1, 1, 1)}},
       false, 0, 0, 0, kKeptSentence},
      {"resident less the rest", std::map<std::string, models::DriveSpace>{{"d-1", space(10000, 1500000000, 0, 0)}},
       false, 0, 1500000000, 0, std::string("1.5 GB is kept offline on this device. ") + kKeptSentence},
      {"cache only", std::map<std::string, models::DriveSpace>{{"d-1", space(10000, 1000, 2000, 3000)}}, false, 4000,
       1000, 2000, std::string("1 KB is kept offline on this device. ") + kKeptSentence},
      {"the rest above resident: never below 0",
       std::map<std::string, models::DriveSpace>{{"d-1", space(100, 60, 30, 20)}}, false, 0, 60, 30,
       std::string("60 bytes is kept offline on this device. ") + kKeptSentence},
      {"the rest past 64 bits", std::map<std::string, models::DriveSpace>{{"d-1", space(100, kHuge, kHuge, 1)}}, false,
       0, kHuge, kHuge, std::string("9.22 EB is kept offline on this device. ") + kKeptSentence},
  };
  // One empty set of stored values serves every case, since nothing here depends on them.
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.mounts = {mountOf("d-1", "Footage")};
    in.cache.perDrive = c.perDrive;
    const DriveSettings d = first(in, *defaults);
    EXPECT_EQ(d.measuring, c.measuring) << c.name;
    EXPECT_EQ(d.used, c.used) << c.name;
    EXPECT_EQ(d.keptOffline, c.kept) << c.name;
    // With no transfer row owing bytes nothing is said to wait, whatever the cache's figure.
    EXPECT_EQ(d.waitingBytes, 0u) << c.name;
    EXPECT_EQ(d.waitingFiles, 0) << c.name;
    EXPECT_EQ(keptText(d), c.keptText) << c.name;
  }
}

// A row counts for a drive by its id, or by its name when exactly one mount has that name and no
// mount has it as an id. With two drives called Footage, the row for "Footage" goes to neither,
// and d-1 keeps only its own row: 1 file, 9 bytes. A mount named "d-2" gets nothing from a row for
// "d-2", because that is the other drive's id. In the last case the bytes stay at UINT64_MAX while
// the file count still reaches 2.
TEST(DriveSettingsBuilder, WaitingFilesAndBytesFromTheSameRows) {
  const struct {
    const char* name;
    std::vector<Mount> mounts;
    std::vector<models::Transfer> rows;
    int64_t waiting;  // of the first mount
    uint64_t bytes;
  } cases[] = {
      {"by id", {mountOf("d-1", "Footage")}, {transferOf("d-1", 5), transferOf("d-1", 7)}, 2, 12},
      {"by name", {mountOf("d-1", "Footage")}, {transferOf("Footage", 5)}, 1, 5},
      {"owing nothing never counts", {mountOf("d-1", "Footage")}, {transferOf("d-1", 0), transferOf("Footage", 0)}, 0, 0},
      {"another drive's rows", {mountOf("d-1", "Footage"), mountOf("d-2", "Plates")},
       {transferOf("d-2", 5), transferOf("Plates", 5)}, 0, 0},
      {"two drives of one name count neither's rows by name",
       {mountOf("d-1", "Footage"), mountOf("d-2", "Footage")}, {transferOf("Footage", 5), transferOf("d-1", 9)}, 1, 9},
      {"a name that is another drive's id belongs to that drive",
       {mountOf("d-1", "d-2"), mountOf("d-2", "Plates")}, {transferOf("d-2", 5)}, 0, 0},
      {"bytes past 64 bits stop at the largest",
       {mountOf("d-1", "Footage")}, {transferOf("d-1", UINT64_MAX), transferOf("d-1", 7)}, 2, UINT64_MAX},
  };
  // Only the first mount's figures are compared; further mounts are there to make a name ambiguous
  // or to own the rows.
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.mounts = c.mounts;
    in.transfers = c.rows;
    // The cache's own unsent figure disagrees on purpose: the card's two lines read the rows alone.
    in.cache.perDrive = std::map<std::string, models::DriveSpace>{{"d-1", space(100000, 0, 13000, 0)}};
    const DriveSettings d = first(in, *defaults);
    EXPECT_EQ(d.waitingFiles, c.waiting) << c.name;
    EXPECT_EQ(d.waitingBytes, c.bytes) << c.name;
    // 100000 resident less 13000 unsent gives 87000 in every case, however many rows are waiting.
    EXPECT_EQ(d.used, 100000u - 13000u) << c.name << ": the cache's unsent bytes still leave its share";
  }
}

TEST(DriveSettingsBuilder, TheStoreStatusPlacesTheDrive) {
  using Place = StoreWire::Place;
  const DiskChoice studio{"Studio", 700, false, true, uint64_t{9000}, std::string("/media/ann/Studio")};
  // What placeDrive builds for a disk it can't find: the daemon's name, no room, and neither a
  // size nor a path.
  const DiskChoice unplugged{"Studio", 0, false, false, std::nullopt, std::nullopt};
  // The daemon names a disk by its mount point's last component; this one's label is its name here.
  const DiskChoice labelled{"Field Disk", 800, false, true, uint64_t{9000}, std::string("/mnt/Studio")};
  // The labelled disk is listed first in the case with both, so the expected answer shows that a
  // match on the name beats a match on the mount point, whatever the order.
  const struct {
    const char* name;
    std::optional<Place> place;
    std::vector<DiskChoice> eligible;
    std::optional<DiskChoice> location;
    bool missing;
  } cases[] = {
      {"no status", std::nullopt, {studio}, std::nullopt, false},
      {"on this device", Place::onThisDevice, {studio}, std::nullopt, false},
      {"attached", Place::attached, {kCacheDisk, studio}, studio, false},
      {"attached, labelled", Place::attached, {kCacheDisk, labelled}, labelled, false},
      {"attached, named so beside one mounted so", Place::attached, {labelled, studio}, studio, false},
      {"gone, labelled", Place::gone, {labelled}, labelled, true},
      {"read-only", Place::readOnly, {studio}, studio, false},
      {"read-only, not listed", Place::readOnly, {kCacheDisk}, unplugged, false},
      {"away", Place::away, {kCacheDisk}, unplugged, true},
      {"gone", Place::gone, {studio}, studio, true},
  };
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.mounts = {mountOf("d-1", "Footage")};
    in.disks.eligible = c.eligible;
    // A case with no place adds no store entry for d-1, which must read the same as a store kept
    // on this device.
    if (c.place) {
      StoreWire::Status status;
      status.away.place = *c.place;
      status.away.disk = "Studio";
      in.stores["d-1"] = status;
    }
    const DriveSettings d = first(in, *defaults);
    EXPECT_EQ(d.location, c.location) << c.name;
    EXPECT_EQ(d.locationMissing, c.missing) << c.name;
  }
}

// The filter compares names, not paths. The second "Home" sits at another path and is still
// dropped, so the page never offers two choices that read alike.
TEST(DriveSettingsBuilder, OtherDisksLeaveOutEveryDiskNamedLikeTheCacheDisk) {
  TableDefaults defaults;
  SnapshotInputs in = memberInputs();
  in.mounts = {mountOf("d-1", "Footage")};
  const DiskChoice sameNameElsewhere{"Home", 1, false, true, std::nullopt, std::string("/media/ann/Home")};
  const DiskChoice studio{"Studio", 2, false, true, std::nullopt, std::string("/media/ann/Studio")};
  // The cache disk itself is in the list too, as a real listing would have it, and has to be
  // dropped by the same comparison.
  in.disks.eligible = {kCacheDisk, sameNameElsewhere, studio};
  const DriveSettings d = first(in, *defaults);
  EXPECT_EQ(d.otherDisks, std::vector<DiskChoice>{studio});
  EXPECT_EQ(d.appDefault, kCacheDisk);
}

// Owners and admins manage, guests get no access value at all, and everyone else edits. "Admin"
// with a capital checks that the role's case doesn't matter, and "viewer" falls into the editing
// group. Signed out counts as a member, since teamRole reads a missing session that way.
TEST(DriveSettingsBuilder, AccessByRole) {
  const struct {
    std::optional<std::string> role;  // none: signed out
    std::optional<DriveAccess> access;
    bool guest;
  } cases[] = {
      {"owner", DriveAccess::manage, false}, {"Admin", DriveAccess::manage, false},
      {"member", DriveAccess::edit, false},  {"guest", std::nullopt, true},
      {"viewer", DriveAccess::edit, false},  {std::nullopt, DriveAccess::edit, false},
  };
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.mounts = {mountOf("d-1", "Footage")};
    if (c.role) {
      // Writes through the optional, so memberInputs has to come with a session.
      in.session->role = *c.role;
    } else {
      in.session.reset();
    }
    const DriveSettings d = first(in, *defaults);
    EXPECT_EQ(d.myAccess, c.access) << c.role.value_or("signed out");
    EXPECT_EQ(d.isGuest, c.guest) << c.role.value_or("signed out");
  }
}

// Each stored key ends in the drive's id, so values stored for d-2 must leave d-1 at its defaults:
// the colour "pitch", no limit of its own, and neither mount moment on. A limit counts only when
// it is stored as an integer; 12.5 isn't rounded and the text "12" isn't parsed, and both read as
// no limit.
TEST(DriveSettingsBuilder, PerDriveDefaults) {
  const struct {
    const char* name;
    TableDefaults defaults;
    std::string colour;
    std::optional<int64_t> ownLimit;
    bool signIn, startUp;
  } cases[] = {
      {"nothing stored", TableDefaults{}, "pitch", std::nullopt, false, false},
      {"all stored",
       TableDefaults{{"driveColour.d-1", std::string("moss")},
                     {"driveLimit.d-1", int64_t{12}},
                     {"mountWhen.signIn.d-1", true},
                     {"mountWhen.startUp.d-1", true}},
       "moss", 12, true, true},
      {"another drive's keys",
       TableDefaults{{"driveColour.d-2", std::string("moss")},
                     {"driveLimit.d-2", int64_t{12}},
                     {"mountWhen.signIn.d-2", true}},
       "pitch", std::nullopt, false, false},
      {"a limit that is no integer", TableDefaults{{"driveLimit.d-1", 12.5}}, "pitch", std::nullopt, false, false},
      {"a limit written as text", TableDefaults{{"driveLimit.d-1", std::string("12")}}, "pitch", std::nullopt, false,
       false},
  };
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.mounts = {mountOf("d-1", "Footage")};
    // The stored values are part of the case here, so each row brings its own table.
    const DriveSettings d = first(in, *c.defaults);
    EXPECT_EQ(d.colour, c.colour) << c.name;
    EXPECT_EQ(d.ownLimitGB, c.ownLimit) << c.name;
    EXPECT_EQ(d.mountWhenISignIn, c.signIn) << c.name;
    EXPECT_EQ(d.mountWhenComputerStarts, c.startUp) << c.name;
  }
}

// The shared limit is the budget cut down to whole gigabytes, 20.9 to 20, and the largest limit is
// the smaller of that and the last stop: 80 against 50 gives 50. With no stops the shared limit
// stands alone. NaN becomes 0, which then wins over any positive stop.
TEST(DriveSettingsBuilder, LimitsFromTheBudgetAndTheStops) {
  const struct {
    double budget;
    std::vector<int64_t> stops;
    int64_t shared, max;
  } cases[] = {
      {20.9, {5, 10, 50}, 20, 20},
      {80, {5, 10, 50}, 80, 50},
      {80, {}, 80, 80},
      {std::numeric_limits<double>::quiet_NaN(), {5, 10}, 0, 0},
  };
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.mounts = {mountOf("d-1", "Footage")};
    in.cache.budgetGB = c.budget;
    in.cache.limitStops = c.stops;
    const DriveSettings d = first(in, *defaults);
    EXPECT_EQ(d.sharedLimitGB, c.shared) << c.budget;
    EXPECT_EQ(d.maxLimitGB, c.max) << c.budget;
  }
}

// The drive's label has to match a line up to the colon and space, so "Footage 2: ..." isn't taken
// for Footage and "Footage:" with no folder gives none. The home folder is shortened only at a
// folder boundary: /home/annie/cache starts with the letters of /home/ann but stays whole. A slash
// at the end of the home folder makes no difference, and an empty home shortens nothing.
TEST(DriveSettingsBuilder, TheStorePathIsTheDrivesOwnFolderWithTheHomeFolderAsATilde) {
  // The daemon's cache status names every drive's folder, a line each.
  const struct {
    std::optional<std::string> root;
    std::string home;
    std::optional<std::string> shown;
  } cases[] = {
      {std::nullopt, "/home/ann", std::nullopt},
      {"Footage: /home/ann/.local/share/pelkDrive/drives/footage", "/home/ann", "~/.local/share/pelkDrive/drives/footage"},
      {"Footage: /home/ann/.local/share/pelkDrive/drives/footage", "/home/ann/", "~/.local/share/pelkDrive/drives/footage"},
      {"Footage: /home/ann", "/home/ann", "~"},
      {"Footage: /home/annie/cache", "/home/ann", "/home/annie/cache"},
      {"Footage: /media/ann/Studio/pelk", "/home/ann", "/media/ann/Studio/pelk"},
      {"Footage: /home/ann/cache", "", "/home/ann/cache"},
      {"Reels: /home/ann/reels\nFootage: /home/ann/footage\nFootage 2: /home/ann/f2", "/home/ann", "~/footage"},
      {"Footage 2: /home/ann/f2", "/home/ann", std::nullopt},
      {"Footage:", "/home/ann", std::nullopt},
      {"", "/home/ann", std::nullopt},
  };
  TableDefaults defaults;
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.mounts = {mountOf("d-1", "Footage")};
    in.cache.root = c.root;
    in.home = c.home;
    EXPECT_EQ(first(in, *defaults).storePath, c.shown) << c.root.value_or("none") << " in " << c.home;
  }
}

// Builds the same drive twice, first with every optional part filled in and then with them taken
// away, to show that nothing is carried over from one call to the next.
TEST(DriveSettingsBuilder, MountRoomMoveAndTheFixedFields) {
  TableDefaults defaults;
  SnapshotInputs in = memberInputs();
  Mount m = mountOf("d-1", "Footage", "/run/user/1000/pelk/d-1");
  m.colourNote = "Putting the colour in place";
  m.colourPending = 1;
  in.mounts = {m};
  // The two free figures differ so that the result tells which was read: the limit's 300 wins over
  // the disk's 800.
  models::DiskRoom room;
  room.free = 800;
  room.limitFree = 300;
  room.state = models::DiskRoom::State::savesLow;
  in.cache.room = room;
  in.moves["d-1"] = models::Move::Checking{"Studio"};
  // A move of another drive, which must not show on this one.
  in.moves["d-2"] = models::Move::Done{"Home"};
  const DriveSettings d = first(in, *defaults);
  EXPECT_TRUE(d.mounted);
  EXPECT_EQ(d.colourLine, "Putting the colour in place");
  EXPECT_TRUE(d.colourBusy);
  EXPECT_TRUE(d.teamLoading) << "the drive list has not answered";
  EXPECT_EQ(d.free, 300u);
  EXPECT_TRUE(d.diskLow);
  EXPECT_EQ(d.move, std::optional<models::MoveState>(models::Move::Checking{"Studio"}));
  EXPECT_EQ(d.whoCanOpen, WhoCanOpen::everyone);
  EXPECT_EQ(d.retire, RetireState{RetireState::Idle{}});
  EXPECT_FALSE(d.uploadsElsewhere);

  // From here each input goes back to its quiet value. Without a room reading, free falls to 0 and
  // the low-disk warning is off, and an erased move leaves none behind.
  in.backendAnswered = true;
  in.mounts.front().mountPath.reset();
  in.mounts.front().colourPending = 0;
  in.cache.room.reset();
  in.moves.clear();
  const DriveSettings later = first(in, *defaults);
  EXPECT_FALSE(later.mounted);
  EXPECT_FALSE(later.colourBusy);
  EXPECT_FALSE(later.teamLoading);
  EXPECT_EQ(later.free, 0u);
  EXPECT_FALSE(later.diskLow);
  EXPECT_FALSE(later.move);
}

// A row is this device only when an id is configured and equals the device's own, so no
// configuration gives false rather than a match. The line depends on the last activity alone and
// falls back to "Approved" when there is none.
TEST(DeviceRow, LineAndThisDevice) {
  using namespace std::chrono;
  // A fixed moment passed in as the present, so "Yesterday" doesn't depend on when the test runs.
  const system_clock::time_point now = system_clock::time_point{seconds{1772625600}};  // 2026-03-04 12:00 UTC
  const struct {
    const char* name;
    std::optional<system_clock::time_point> lastActive;
    std::optional<std::string> thisDevice;
    std::string line;
    bool isThis;
  } cases[] = {
      {"never active, no configuration", std::nullopt, std::nullopt, "Approved", false},
      {"seen yesterday, this device", now - hours(24), "dev-1", "Last seen Yesterday", true},
      {"seen yesterday, another device", now - hours(24), "dev-2", "Last seen Yesterday", false},
  };
  for (const auto& c : cases) {
    account::ControlPlane::Device device;
    device.id = "dev-1";
    device.name = "Desk";
    device.lastActive = c.lastActive;
    const AccountSettingsState::Device row = deviceRow(device, c.thisDevice, now);
    // Compares the whole row, so a newly added field has to be accounted for here as well.
    EXPECT_EQ(row, (AccountSettingsState::Device{"dev-1", "Desk", c.isThis, c.line, std::nullopt, true})) << c.name;
  }
}

// The inputs overlap on purpose, so each result proves an order: preparing beats an offer, an
// offer beats the status text "Downloading", and a status text beats being up to date. Blockers
// matter only with an offer; the plain status case has them set and still just shows its text.
TEST(UpdatesStateBuilder, FirstMatchWins) {
  const struct {
    const char* name;
    SnapshotInputs::Updates updates;
    UpdatesState state;
  } cases[] = {
      {"preparing wins over an offer", {true, "Downloading", "2.0", false}, {UpdatesState::Checking{}}},
      {"an offer with blockers", {false, "Downloading", "2.0", true}, {UpdatesState::WaitingForSave{"2.0"}}},
      {"an offer", {false, "Downloading", "2.0", false}, {UpdatesState::Ready{"2.0"}}},
      {"a status line", {false, "No update checked for yet", std::nullopt, true},
       {UpdatesState::Says{"No update checked for yet"}}},
      {"the status line of a copy with no feed",
       {false, "Updates are off: no update feed is set for this copy", std::nullopt, false, false},
       {UpdatesState::Says{"Updates are off: no update feed is set for this copy", false}}},
      {"nothing at all", {false, "", std::nullopt, false}, {UpdatesState::UpToDate{"1.4.2", std::nullopt}}},
  };
  for (const auto& c : cases) {
    SnapshotInputs in = memberInputs();
    in.updates = c.updates;
    EXPECT_EQ(updatesState(in), c.state) << c.name;
  }
}

// An empty mount list gets words of its own instead of "0 of 0 mounted", and the optional mount
// and legacy note stay unset. The cache root is passed on in full here, without the tilde that a
// drive's storePath gets.
TEST(DiagnosticsSnapshotBuilder, NoDrivesListed) {
  SnapshotInputs in = memberInputs();
  in.agentDetail = "running, pid 412";
  in.cache.summary = "2 GB cached";
  in.cache.root = "/home/ann/.local/share/pelkDrive/cache";
  const models::Diagnostics::Snapshot shot = diagnosticsSnapshot(in);
  EXPECT_EQ(shot.mountStatus, "no drives listed");
  EXPECT_FALSE(shot.mount);
  EXPECT_FALSE(shot.legacy);
  EXPECT_TRUE(shot.drives.empty());
  EXPECT_EQ(shot.daemonStatus, "running, pid 412");
  EXPECT_EQ(shot.cache, "2 GB cached");
  EXPECT_EQ(shot.cacheRoot, in.cache.root);
  EXPECT_EQ(shot.transfers, "");
  EXPECT_TRUE(shot.transferRows.empty());
}

// The drive mounted is the second, so the path has to come from the first mounted drive, not the
// first listed. Two drives carry a legacy note and only the earlier one, "old share", is kept for
// the summary; each drive's own line still shows its own.
TEST(DiagnosticsSnapshotBuilder, OneOfThreeMountedWithTheFirstLegacyNote) {
  SnapshotInputs in = memberInputs();
  Mount a = mountOf("d-1", "Footage");
  Mount b = mountOf("d-2", "Plates", "/run/user/1000/pelk/d-2");
  b.legacyNote = "old share";
  Mount c = mountOf("d-3", "Grade");
  c.legacyNote = "older share";
  in.mounts = {a, b, c};
  in.transfers = {transferOf("d-2", 1500, "/shots/a.exr")};
  const models::Diagnostics::Snapshot shot = diagnosticsSnapshot(in);
  EXPECT_EQ(shot.mountStatus, "1 of 3 mounted");
  EXPECT_EQ(shot.mount, "/run/user/1000/pelk/d-2");
  EXPECT_EQ(shot.legacy, "old share");
  EXPECT_EQ(shot.drives, (std::vector<std::string>{driveDiagnosticLine(a), driveDiagnosticLine(b),
                                                   driveDiagnosticLine(c)}));
  ASSERT_EQ(shot.transferRows.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // middle of the row comes from the shared detail text and is left open, so only both ends are
  // fixed.
  EXPECT_EQ(shot.transferRows[0].rfind("d-2  ", 0), 0u) << shot.transferRows[0];
  EXPECT_TRUE(shot.transferRows[0].ends_with("  /shots/a.exr")) << shot.transferRows[0];
  EXPECT_NE(shot.transfers, "");
}

// The first line has "Not mounted" and "not mounted" side by side: one is the drive's status text,
// the other stands in for the missing path. The legacy part is added only when there is a note,
// with no empty label otherwise.
TEST(DriveDiagnosticLine, WithAndWithoutReachAndLegacyNote) {
  Mount plain = mountOf("d-1", "Footage");
  plain.status = "Not mounted";
  plain.liveness = "idle";
  Mount reached = mountOf("d-2", "Plates", "/run/user/1000/pelk/d-2");
  // The optional needs a value before its state can be set on the next line.
  reached.reach = Reach{};
  reached.reach->state = Reach::State::online;
  reached.status = "Mounted";
  reached.liveness = "answering";
  reached.legacyNote = "served by the old adapter";
  const struct {
    Mount drive;
    std::string line;
  } cases[] = {
      {plain, "Footage: no reach yet  Not mounted  not mounted  idle"},
      {reached,
       "Plates: Backend online  Mounted  /run/user/1000/pelk/d-2  answering  legacy: served by the old adapter"},
  };
  for (const auto& c : cases) EXPECT_EQ(driveDiagnosticLine(c.drive), c.line);
}

}  // namespace
}  // namespace pelk::app::views
