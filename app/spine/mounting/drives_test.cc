// The drive list and each drive's mount object on the GUI thread, over scripted daemon answers on
// the fleet socket and on each drive's own, the mounts' scripted tools and a clock the test moves:
// what a poll makes, relabels, hands to the notifiers and asks, and when each drive mounts.
#include <gtest/gtest.h>

#include <tuple>

#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/mount_on_demand.h"
#include "app/spine/mounting/testing/daemon_replies.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "platform/desktop/bookmarks.h"

namespace pelk::mounting {
namespace {

using testing::drivesReply;
using testing::ListedDrive;
using testing::spinUntil;

const std::string kWork = testing::kDriveId;
// Differs from kThird only in its last character, so a test that lists both also shows that drives
// are told apart by the whole id.
const std::string kDesign = "01hzx3q9k7abcdefghjkmnpqrt";
const std::string kThird = "01hzx3q9k7abcdefghjkmnpqrv";

// Holds one Drives over scripted answers: fleet stands for the daemon's shared socket, own for the
// sockets of the single drives. A test sets the answers, calls poll(), then reads the mounts, the
// log and the files written under the temporary home. An answer stays in force until it is set
// again, so a later poll in the same test sees the earlier script unless the test replaces it.
class DriveList : public ::testing::Test, public testing::ScriptedSurroundings {
 protected:
  DriveList() {
    // Three shares are set up but only two are listed below, so Third can turn up later in a test
    // as a drive that is new to the list.
    setShares({{kWork, "Work"}, {kDesign, "Design Team"}, {kThird, "Third"}});
    fleet.set(app::DaemonOp::drives, drivesReply({{kWork, "Work"}, {kDesign, "Design Team"}}));
    fleet.set(app::DaemonOp::reach, testing::reachReply({}));
    fleet.set(app::DaemonOp::refusals, testing::refusalsReply({}));
    fleet.set(app::DaemonOp::driveKeys, testing::waitingReply({}));
  }

  DriveServices driveServices() {
    DriveServices d(services());
    d.defaults = &defaults;
    d.firstLaunchSinceBoot = [this] { return firstSinceBoot; };
    // A socket the test never asked for through socketOf gives a null client, which is how a drive
    // whose own socket answers nothing is played. The lookup is counted either way.
    d.clientOn = [this](const std::string& socket) -> std::shared_ptr<const app::DaemonRequesting> {
      ++socketsAsked[socket];
      auto at = own.find(socket);
      return at == own.end() ? nullptr : at->second;
    };
    return d;
  }
  DrivesServices drivesServices(bool withClient = true) {
    DrivesServices s(driveServices());
    // The null client stands for an app that has no way to reach the daemon; Drives then has
    // nobody to ask and reports itself as not connected.
    s.client = withClient ? &fleet : nullptr;
    s.group = places.shared().group();
    s.notifiers = &notifiers;
    s.handDown = [this] { ++handDowns; };
    return s;
  }
  // A drive's own socket, answering as the test sets it.
  app::testing::HeldRequester& socketOf(const std::string& id) {
    // The requester is made at the first call and shared from then on, so a test can keep the
    // reference and change its answers between polls. Call this before the poll that should find
    // the drive answering; until then clientOn returns null for the path.
    const std::string path = places.shared().drive_socket(id);
    auto& held = own[path];
    if (!held) held = std::make_shared<app::testing::HeldRequester>();
    return *held;
  }
  void poll() { EXPECT_TRUE(testing::pollAndSettle(*drives, *clock)); }
  // Null when no mount has this id. The search goes by id because a drive's name can change
  // between polls.
  DriveMount* mountOf(const std::string& id) {
    for (DriveMount* m : drives->mounts())
      if (m->id() == id) return m;
    return nullptr;
  }

  desktop::Defaults defaults{home.path() + "/defaults.json"};
  // Read through a lambda at the moment the mount asks, so a test may change it after the services
  // were built.
  bool firstSinceBoot = false;
  testing::RecordingCentre centre;
  int64_t wall = 1'700'000'000'000;
  // The two clocks are separate: the first follows the scripted clock, the second reads wall,
  // which stands still until a test changes it. Both are read at each call, so a change made
  // between polls counts at the next one.
  Notifiers notifiers{centre, defaults, {[this] { return clock->nowNanos(); }, [this] { return wall; }}};
  app::testing::HeldRequester fleet;
  std::map<std::string, std::shared_ptr<app::testing::HeldRequester>> own;
  std::map<std::string, int> socketsAsked;
  int handDowns = 0;
  // Declared last on purpose: drivesServices() hands out pointers to defaults, notifiers and
  // fleet, so these must exist before Drives is built and must outlive it. It is built before the
  // constructor's body scripts the answers, which works because nothing is asked until the first
  // refresh.
  std::optional<Drives> drives{std::in_place, drivesServices()};
};

// Polls four times: twice with the same list, once with an empty one and once with a new order, to
// show that a mount lasts once it is made.
TEST_F(DriveList, MountsAreMadeInListOrderStartedOnceAndNeverRemoved) {
  EXPECT_EQ(drives->note(), "Connecting\u2026");
  poll();
  ASSERT_EQ(drives->mounts().size(), 2u);
  EXPECT_EQ(drives->mounts()[0]->id(), kWork);
  EXPECT_EQ(drives->mounts()[1]->id(), kDesign);
  EXPECT_EQ(drives->mounts()[1]->name(), "Design Team");
  for (DriveMount* m : drives->mounts()) {
    EXPECT_TRUE(m->started());
    EXPECT_TRUE(m->smb().firstMountSettled());  // nothing asked for a mount at start
  }
  EXPECT_EQ(clock->sleeping(), 2u);  // one watch per drive
  // Eight characters of the id go into the socket's name; a shorter id is used whole, as the
  // "short" drive further down shows.
  EXPECT_EQ(drives->mounts()[0]->socketName(), "drive-jkmnpqrs.sock");
  poll();
  EXPECT_EQ(drives->mounts().size(), 2u);
  EXPECT_EQ(clock->sleeping(), 2u);  // nothing started again

  // An empty list is an answer, not a failure: the note changes, yet the two mounts stay.
  fleet.set(app::DaemonOp::drives, drivesReply({}));
  poll();
  EXPECT_EQ(drives->note(), "No drives yet");
  EXPECT_EQ(drives->mounts().size(), 2u);
  // Third comes first in this answer but is appended as the third mount, since Work already has
  // one. Positions handed out earlier do not move.
  fleet.set(app::DaemonOp::drives, drivesReply({{kThird, "Third"}, {kWork, "Work"}}));
  poll();
  ASSERT_EQ(drives->mounts().size(), 3u);
  EXPECT_EQ(drives->mounts()[2]->id(), kThird);
  // Design Team is missing from the last answer and is still in the file: served names are kept in
  // sorted order and are not taken out when a drive leaves the list.
  EXPECT_EQ(*platform::read_file(places.smbServedNames()), "Design Team\nThird\nWork\n");
}

TEST_F(DriveList, WithoutAClientOrAListItSaysNotConnected) {
  drives.emplace(drivesServices(false));
  // Called directly instead of through poll(): without a client the refresh ends at once, so
  // asking() is already false. Each call logs its own line, hence two.
  drives->refresh();
  drives->refresh();
  EXPECT_EQ(drives->note(), "Not connected");
  EXPECT_FALSE(drives->asking());
  EXPECT_EQ(log.matching("drives unavailable: no app group container").size(), 2u);

  drives.emplace(drivesServices());
  fleet.set(app::DaemonOp::drives, Err(app::DaemonError{app::DaemonError::notConnected}));
  poll();
  EXPECT_EQ(drives->note(), "Not connected");
  fleet.set(app::DaemonOp::drives, drivesReply({{kWork, "Work"}}));
  poll();
  EXPECT_EQ(drives->note(), "Not connected");  // a list with drives leaves the note as it was
  EXPECT_EQ(drives->mounts().size(), 1u);
  fleet.set(app::DaemonOp::drives, drivesReply({}));
  poll();
  EXPECT_EQ(drives->note(), "No drives yet");
  // Two bytes are too few for a drive list, so decoding fails. Unlike the failed request above,
  // this leaves the note alone, because there is already a mount to show.
  fleet.set(app::DaemonOp::drives, app::Bytes{0, 0});
  poll();
  EXPECT_EQ(drives->note(), "No drives yet");  // a malformed list with mounts changes nothing
  EXPECT_EQ(drives->mounts().size(), 1u);
}

TEST_F(DriveList, ARefreshWhileAPollRunsIsDropped) {
  fleet.hold();
  drives->refresh();
  // Waits until the request has reached the held daemon, so the second refresh surely falls inside
  // a running poll.
  ASSERT_TRUE(spinUntil([&] { return fleet.asked(app::DaemonOp::drives) == 1; }));
  drives->refresh();
  EXPECT_TRUE(drives->asking());
  bool done = false;
  // Connected while the answer is still held, so the signal cannot fire before anyone listens.
  QObject::connect(&*drives, &Drives::polled, [&] { done = true; });
  fleet.release();
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_FALSE(drives->asking());
  EXPECT_EQ(fleet.asked(app::DaemonOp::drives), 1u);
  poll();
  // The dropped refresh was not queued for later: the count goes from 1 to 2 only through this new
  // poll.
  EXPECT_EQ(fleet.asked(app::DaemonOp::drives), 2u);
}

TEST_F(DriveList, ARenameRelabelsTheMountItsServedNameAndItsRowOnce) {
  list(true);  // Work is mounted
  poll();
  DriveMount* work = mountOf(kWork);
  ASSERT_TRUE(work && work->smb().mounted());
  // Lets the first poll's background work finish and its queued results arrive, so what is checked
  // below comes from the rename.
  backgroundPool().waitForDone();
  QCoreApplication::processEvents();

  // Same id, new name: that pair is what makes it a rename and not a new drive.
  fleet.set(app::DaemonOp::drives, drivesReply({{kWork, "Studio"}, {kDesign, "Design Team"}}));
  // The reachability answer is keyed by name and already uses the new one. Were the lookup still
  // made under Work, the drive would lose its reachability in the very poll that renames it.
  fleet.set(app::DaemonOp::reach, testing::reachReply({{"Studio", 2, 0}}));
  poll();
  EXPECT_EQ(work->name(), "Studio");
  EXPECT_EQ(work->smb().share(), "Studio");
  EXPECT_TRUE(work->reach() && work->reach()->state == app::Reach::State::online);
  EXPECT_TRUE(drives->backendAnswered());
  const std::string line = "Work is now called Studio; relabelling the Locations row, the mount stays at " + mountPoint();
  EXPECT_EQ(log.matching(line).size(), 1u);
  // The bookmarks file is written in the background, so the new row may appear some time after the
  // poll has settled.
  ASSERT_TRUE(spinUntil([&] {
    auto rows = platform::read_file(places.gtkBookmarks());
    return rows.ok() && rows->find(" Studio\n") != std::string::npos;
  }));
  EXPECT_EQ(platform::read_file(places.gtkBookmarks())->find(" Work\n"), std::string::npos);
  EXPECT_NE(platform::read_file(places.smbServedNames())->find("Studio\n"), std::string::npos);
  poll();
  EXPECT_EQ(log.matching(line).size(), 1u);
}

TEST_F(DriveList, ReachabilityIsLookedUpByNameAndASessionEndIsSaidOnce) {
  int changes = 0;
  // Counts changes of the session state, not polls that find it ended: the two polls with an ended
  // session add 1, and the failed answer that clears it adds the second.
  drives->onSessionEndedChange = [&] { ++changes; };
  fleet.set(app::DaemonOp::reach, testing::reachReply({{"Work", 2, 0}}));
  poll();
  EXPECT_TRUE(mountOf(kWork)->reach());
  EXPECT_FALSE(mountOf(kDesign)->reach());  // no entry under its name
  EXPECT_TRUE(drives->backendAnswered());
  EXPECT_FALSE(drives->sessionEnded());

  fleet.set(app::DaemonOp::reach, testing::reachReply({{"Work", 4, 1}, {"Design Team", 3, 0}}));
  poll();
  EXPECT_TRUE(drives->sessionEnded());
  EXPECT_FALSE(drives->backendAnswered());
  poll();
  EXPECT_EQ(changes, 1);
  // Without an answer nothing is known about any drive, so the earlier reachability is dropped
  // instead of being shown as current.
  fleet.set(app::DaemonOp::reach, Err(app::DaemonError{app::DaemonError::notConnected}));
  poll();
  EXPECT_FALSE(mountOf(kWork)->reach());
  EXPECT_FALSE(drives->sessionEnded());
  EXPECT_EQ(changes, 2);
}

// The saves the team does not have yet, as the reachability answer counts them per drive: said as
// on their way while their drive answers, as kept on this computer while it cannot be reached.
TEST_F(DriveList, SavesTheTeamDoesNotHaveYetAreSaidByWhetherTheirDriveCanBeReached) {
  using Drive = std::tuple<std::string, uint8_t, uint8_t>;
  // One poll's answer and what should follow from it. The counts in unpublished pair up with
  // drives by position; nullopt means the daemon sends no counts at all, which differs from
  // sending zeros. In waiting the first number is the saves kept here, the second those on their
  // way. Where both are above zero, the line speaks only of the kept ones.
  struct Case {
    const char* what;
    std::vector<Drive> drives;
    std::optional<std::vector<uint64_t>> unpublished;
    app::WaitingSaves waiting;
    std::optional<std::string> line;
  } cases[] = {
      {"a daemon that does not count them", {{"Work", 3, 0}}, std::nullopt, {}, std::nullopt},
      {"none waiting", {{"Work", 2, 0}, {"Design Team", 3, 0}}, std::vector<uint64_t>{0, 0}, {}, std::nullopt},
      {"one on its way", {{"Work", 2, 0}}, std::vector<uint64_t>{1}, {0, 1}, "1 save is on its way to the team."},
      {"some on their way",
       {{"Work", 2, 0}, {"Design Team", 1, 0}},
       std::vector<uint64_t>{4, 3},
       {0, 7},
       "7 saves are on their way to the team."},
      {"one kept through an outage",
       {{"Work", 3, 0}},
       std::vector<uint64_t>{1},
       {1, 0},
       "1 save is kept on this computer and reaches the team once the connection is back."},
      {"some kept through an outage",
       {{"Work", 3, 0}, {"Design Team", 3, 0}},
       std::vector<uint64_t>{5, 2},
       {7, 0},
       "7 saves are kept on this computer and reach the team once the connection is back."},
      {"waiting on a sign-in, not on the connection",
       {{"Work", 4, 1}, {"Design Team", 0, 0}},
       std::vector<uint64_t>{3, 2},
       {},
       std::nullopt},
      {"kept on one drive, on their way on another",
       {{"Work", 3, 0}, {"Design Team", 2, 0}},
       std::vector<uint64_t>{2, 4},
       {2, 4},
       "2 saves are kept on this computer and reach the team once the connection is back."},
  };
  int changes = 0;
  QObject::connect(&*drives, &Drives::waitingChanged, [&] { ++changes; });
  // The cases run in order on one Drives, so each starts from the waiting saves the case before it
  // left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fleet.set(app::DaemonOp::reach, testing::reachReply(c.drives, c.unpublished));
    poll();
    EXPECT_EQ(drives->waiting(), c.waiting);
    EXPECT_EQ(drives->waiting().line(), c.line);
    EXPECT_EQ(drives->waiting().outage(), c.waiting.kept > 0);
  }
  // Traced through the cases: the first two stay at nothing waiting, then come {0,1}, {0,7},
  // {1,0}, {7,0}, back to nothing, and {2,4}, which makes six changes. Adding or reordering a case
  // changes this number.
  EXPECT_EQ(changes, 6) << "said once per change, not per poll";

  // Counts cut short are no counts: the reachability stands, and nothing is said to wait.
  app::Bytes cut = testing::reachReply({{"Work", 3, 0}}, std::vector<uint64_t>{3});
  // Removes the last byte of the counts only; the part with the drives' states stays whole and is
  // still used.
  cut.pop_back();
  fleet.set(app::DaemonOp::reach, cut);
  poll();
  ASSERT_TRUE(mountOf(kWork)->reach());
  EXPECT_EQ(mountOf(kWork)->reach()->state, app::Reach::State::unreachable);
  // The case before ended with 2 saves kept, so this also shows that an old count does not linger
  // when the new one cannot be read.
  EXPECT_EQ(drives->waiting().line(), std::nullopt);
}

// Each row builds on the one before. Work newly waits: keys are handed down. Work still waits: no
// second hand-down, and it counts as closed. Design Team joins: another hand-down for the changed
// set, and the closed count returns to 0. A failed answer forgets who was waiting, so Work counts
// as new again in the last row.
TEST_F(DriveList, KeysAreHandedDownWhenADriveNewlyWaits) {
  const struct {
    std::optional<std::vector<std::string>> waiting;
    int handDowns;
    int closed;
  } polls[] = {{std::vector<std::string>{}, 0, 0},       {std::vector<std::string>{kWork}, 1, 0},
               {std::vector<std::string>{kWork}, 1, 1},  {std::vector<std::string>{kWork, kDesign}, 2, 0},
               {std::nullopt, 2, 0},                      {std::vector<std::string>{kWork}, 3, 0}};
  for (const auto& p : polls) {
    if (p.waiting) {
      fleet.set(app::DaemonOp::driveKeys, testing::waitingReply(*p.waiting));
    } else {
      fleet.set(app::DaemonOp::driveKeys, Err(app::DaemonError{app::DaemonError::notConnected}));
    }
    poll();
    EXPECT_EQ(handDowns, p.handDowns);
    EXPECT_EQ(drives->closedAfterHandover(), p.closed);
  }
  // The number in the message is the drives waiting in that answer, not just the new ones: rows
  // two and six say 1, row four says 2, although only Design Team was new there.
  EXPECT_EQ(log.matching("1 drive(s) are waiting on this Mac's key; handing it down").size(), 2u);
  EXPECT_EQ(log.matching("2 drive(s) are waiting on this Mac's key; handing it down").size(), 1u);
}

TEST_F(DriveList, EveryDriveOfTheAnswerIsOfferedForPlacementWithItsOwnSocket) {
  using Offer = std::tuple<std::string, std::string, std::optional<std::string>>;
  std::vector<Offer> offers;
  // Rebuilds Drives each time, because the callback and the group are handed over with the
  // services when it is made.
  const auto offering = [&](bool withGroup) {
    DrivesServices s = drivesServices();
    if (!withGroup) s.group.reset();
    s.placeNewDrive = [&](const std::string& id, const std::string& name, const std::optional<std::string>& socket) {
      offers.emplace_back(id, name, socket);
    };
    drives.emplace(std::move(s));
  };
  offering(true);
  poll();
  EXPECT_EQ(offers, (std::vector<Offer>{{kWork, "Work", places.shared().drive_socket(kWork)},
                                        {kDesign, "Design Team", places.shared().drive_socket(kDesign)}}));
  // Each answer offers the drives again, under the names it gives; a drive it no longer lists is
  // not offered, nor any when the list does not come.
  offers.clear();
  fleet.set(app::DaemonOp::drives, drivesReply({{kDesign, "Studio"}}));
  poll();
  EXPECT_EQ(offers, (std::vector<Offer>{{kDesign, "Studio", places.shared().drive_socket(kDesign)}}));
  offers.clear();
  fleet.set(app::DaemonOp::drives, Err(app::DaemonError{app::DaemonError::notConnected}));
  poll();
  EXPECT_TRUE(offers.empty());

  // Without a group container no drive has a socket to be asked on.
  offering(false);
  // The list has to be set again here, since the failure scripted above would otherwise still be
  // the answer.
  fleet.set(app::DaemonOp::drives, drivesReply({{kWork, "Work"}}));
  poll();
  EXPECT_EQ(offers, (std::vector<Offer>{{kWork, "Work", std::nullopt}}));
}

TEST_F(DriveList, EachDrivesOwnSocketGivesItsRefusalNote) {
  // Three refusals, of which the note takes the middle one: neither the first nor the last entry
  // wins by its position. Only the file's own name is shown, without its folder.
  socketOf(kWork).set(app::DaemonOp::refusedPublications,
                      testing::refusedReply({{"/restored.txt", "trash_restore"}, {"/Reports/q1.pdf", "quota"},
                                             {"/b.txt", "other"}}));
  // Four bytes with nothing behind them: the drive then has no note, and Work's note is not
  // affected.
  socketOf(kDesign).set(app::DaemonOp::refusedPublications, app::Bytes{0, 0, 0, 9});
  poll();
  EXPECT_EQ(mountOf(kWork)->refusalNote(), "Couldn't publish q1.pdf: the drive's authority refused it (quota).");
  EXPECT_FALSE(mountOf(kDesign)->refusalNote());
  EXPECT_EQ(socketsAsked[places.shared().drive_socket(kWork)], 2);  // op 49, then the names to fix
  // A failed question clears the note from the poll before.
  socketOf(kWork).set(app::DaemonOp::refusedPublications, Err(app::DaemonError{app::DaemonError::notConnected}));
  poll();
  EXPECT_FALSE(mountOf(kWork)->refusalNote());
}

TEST_F(DriveList, RefusedNamesReachTheNotifierAndAStampPastTheRangeIsSkipped) {
  ASSERT_TRUE(platform::make_private_folder(places.shared().support()));
  // Fields are separated by tabs: stamp, drive, name. The second stamp is 2^63, one more than an
  // int64_t can hold, and the third line lacks a field. Neither may keep the first line from being
  // reported.
  const std::string lines = std::to_string(wall - 1000) + "\tWork\ta:b\n" + "9223372036854775808\tWork\tfar\n" +
                            std::to_string(wall - 900) + "\tonly-two-fields\n";
  ASSERT_TRUE(platform::replace_file(places.nameRefusals(), lines));
  poll();
  EXPECT_EQ(log.matching("names: skipped a refused name stamped 9223372036854775808").size(), 1u);
  wall += 2000;
  poll();
  ASSERT_EQ(centre.posted.size(), 1u);
  EXPECT_EQ(centre.posted[0].title, "Rename to save it");
  // wall has moved on by 2000, so wall - 3000 is the original wall - 1000, the stamp of the "a:b"
  // line. The later stamp of the two-field line did not move the mark.
  EXPECT_EQ(defaults.int64Value(NameRefusalNotifier::kSeenKey), wall - 3000);
}

// A rise from 2 to 3 is announced. The failed list then forgets the tally, so 4 is taken as a new
// starting point and not as a rise, and the number of notifications stays at one.
TEST_F(DriveList, AFailedListEmptiesTheConflictTallies) {
  fleet.set(app::DaemonOp::drives, drivesReply({{kWork, "Work", 2}}));
  poll();
  fleet.set(app::DaemonOp::drives, drivesReply({{kWork, "Work", 3}}));
  poll();
  ASSERT_EQ(centre.posted.size(), 1u);
  fleet.set(app::DaemonOp::drives, Err(app::DaemonError{app::DaemonError::notConnected}));
  poll();
  fleet.set(app::DaemonOp::drives, drivesReply({{kWork, "Work", 4}}));
  poll();
  EXPECT_EQ(centre.posted.size(), 1u);
  EXPECT_EQ(log.matching("conflicts: no stored tally yet for drive " + kWork + "; starting from 4").size(), 1u);
}

TEST_F(DriveList, NamesToFixAreAskedOnceAMinute) {
  auto& work = socketOf(kWork);
  // The capabilities have to be scripted too, since the names are asked for only when the daemon
  // says it can answer; the end of this test shows the other case.
  work.set(app::DaemonOp::capabilities, testing::capabilitiesReply(0x0000013FFFFFFFEFull));
  work.set(app::DaemonOp::namesToFix, testing::namesReply(2, {"a:b", "con"}));
  poll();
  DriveMount* m = mountOf(kWork);
  ASSERT_TRUE(spinUntil([&] { return m->namesToFix().has_value(); }));
  EXPECT_EQ(m->namesToFix()->total, 2u);
  EXPECT_FALSE(mountOf(kDesign)->namesToFix());  // its socket answers nothing
  m->setRenameNote("Renaming con");
  // 59 seconds after the first question is too early; the 1'000 added below completes the 60 and
  // lets the next poll ask.
  clock->advance(59'000);
  poll();
  EXPECT_EQ(work.asked(app::DaemonOp::namesToFix), 1u);
  clock->advance(1'000);
  work.set(app::DaemonOp::namesToFix, testing::namesReply(0, {}));
  poll();
  // The old answer with a total of 2 stands until the new one arrives, so waiting for any value
  // would pass too soon; the total has to be 0.
  ASSERT_TRUE(spinUntil([&] { return m->namesToFix() && m->namesToFix()->total == 0; }));
  EXPECT_EQ(work.asked(app::DaemonOp::namesToFix), 2u);
  EXPECT_FALSE(m->renameNote());
  // A daemon without the capability is not asked.
  clock->advance(60'000);
  work.set(app::DaemonOp::capabilities, testing::capabilitiesReply(0x40));
  poll();
  // The names known from before are dropped as well, so an old answer is not shown for a daemon
  // that can no longer confirm it.
  ASSERT_TRUE(spinUntil([&] { return !m->namesToFix(); }));
  EXPECT_EQ(work.asked(app::DaemonOp::namesToFix), 2u);
}

// Drives a single DriveMount directly, without a poll; the inherited list stays idle.
class DriveStart : public DriveList {
 protected:
  // Each call destroys the mount made before it, so references from an earlier call must not be
  // used afterwards.
  DriveMount& made(const std::string& id = kWork) {
    mount.emplace(app::DriveInfo{id, "Work", "", {}, {}, {}}, driveServices());
    return *mount;
  }
  // A member of the derived class, so it is destroyed before the services of the base that it
  // points to.
  std::optional<DriveMount> mount;
};

TEST_F(DriveStart, TheMomentsTheOneShotKeyAndTheBootDecideTheFirstMount) {
  MountOnDemand keys(defaults);
  // The boot alone mounts nothing, as the last row shows, and signIn mounts without it; only
  // startUp needs the first start of the boot.
  const struct {
    const char* what;
    bool signIn, startUp, now, firstSinceBoot, mounts;
  } cases[] = {{"signIn", true, false, false, false, true},
               {"startUp, first start of the boot", false, true, false, true, true},
               {"startUp, a later start", false, true, false, false, false},
               {"made with mount now", false, false, true, false, true},
               {"nothing chosen", false, false, false, true, false}};
  for (const auto& c : cases) {
    // Undoes what the case before left behind: a drive still listed as mounted, or an old count,
    // would falsify the next result.
    list(false);
    mounts_run = 0;
    // The order here is now, signIn, startUp, unlike the order of the fields in the table above.
    // All are bools, so a swap would still compile.
    keys.apply({c.now, c.signIn, c.startUp}, kWork);
    firstSinceBoot = c.firstSinceBoot;
    DriveMount& m = made();
    m.startIfNeeded();
    // Settling does not mean mounted: it is also reached when no mount was wanted, which is why
    // the count is checked separately.
    ASSERT_TRUE(spinUntil([&] { return m.smb().firstMountSettled(); })) << c.what;
    EXPECT_EQ(mounts_run, c.mounts ? 1 : 0) << c.what;
    EXPECT_FALSE(keys.takeMountNow(kWork)) << c.what;  // the one-shot key is gone either way
    ASSERT_TRUE(spinUntil([&] { return clock->sleeping() == 1; })) << c.what;  // the watch runs
    // Ends this case's mount and its watch before the script changes, so the next case counts only
    // its own sleeper.
    mount.reset();
  }
}

TEST_F(DriveStart, StartingTwiceStartsOnce) {
  DriveMount& m = made();
  m.startIfNeeded();
  m.startIfNeeded();
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() == 1; }));
  // One sleeper could be seen while a second start is still on its way, so all background work is
  // drained before the count is taken again.
  backgroundPool().waitForDone();
  QCoreApplication::processEvents();
  EXPECT_EQ(clock->sleeping(), 1u);
  EXPECT_EQ(made("short").socketName(), "drive-short.sock");
}

TEST_F(DriveStart, AServerSilentForTheWholeFirstMountLeavesTheDriveWaiting) {
  mount_answer = failing("Connection refused");
  listening = Listening::no;
  MountOnDemand(defaults).set(Moment::signIn, kWork, true);
  DriveMount& m = made();
  m.startIfNeeded();
  while (!m.smb().firstMountSettled()) {
    // Time may move only once the mount sleeps between attempts; an advance with nobody waiting
    // would not wake it. The other half of the condition ends the wait when the last attempt has
    // settled.
    ASSERT_TRUE(spinUntil([&] { return clock->sleeping() > 0 || m.smb().firstMountSettled(); }));
    if (!m.smb().firstMountSettled()) clock->advance(500);
  }
  // 20 s in steps of 500 ms gives 40 waits, and with the attempt before the first wait that makes
  // 41.
  EXPECT_EQ(mounts_run, 41);
  EXPECT_TRUE(m.smb().remountWhenAdapterReturns());
  EXPECT_EQ(log.matching("Work: not mounted after 20 s; will mount once the adapter serves it").size(), 1u);
  // The watch takes over and mounts the drive once the server listens.
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() == 1; }));
  clock->advance(5000);
  EXPECT_FALSE(m.smb().working());  // nothing to remount while the server refuses
  // The watch has to be asleep again before the next advance, or that step would not wake it.
  ASSERT_TRUE(spinUntil([&] { return clock->sleeping() == 1; }));
  // Both answers change before time moves, so the watch's next look finds a listening server and a
  // mount that succeeds.
  mount_answer = mounted();
  listening = Listening::yes;
  clock->advance(5000);
  ASSERT_TRUE(spinUntil([&] { return m.smb().mounted() && !m.smb().working(); }));
  EXPECT_EQ(log.matching("adapter is back on 14459; remounting Work").size(), 1u);
}

}  // namespace
}  // namespace pelk::mounting
