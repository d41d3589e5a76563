/*
 * Drives the move requests end to end on a served drive with a mounted temporary disk, and checks
 * when the disk moved off may be let go. The fixture first moves the files onto Old; most tests
 * then start the move back, unmount Old and reattach, which leaves a move whose source is away.
 * From there they vary what still lives on Old: counted saves, a staging session or pinned blocks.
 * The last test checks the move block that clients read.
 */
#include "daemon/service/workers/moving/let_go.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "daemon/core/stores/storage.h"
#include "daemon/service/workers/away/blocks_off_disk.h"
#include "daemon/service/workers/away/tick.h"
#include "daemon/service/workers/away/watch.h"
#include "daemon/service/workers/moving/move_block.h"
#include "daemon/service/workers/moving/mover_worker.h"
#include "daemon/service/workers/moving/progress.h"
#include "daemon/service/workers/moving/reattach.h"
#include "daemon/service/workers/moving/store_move.h"
#include "daemon/service/write/save/session.h"
#include "daemon/service/write/save/session_life.h"
#include "daemon/service/testing/save_drive.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::service::moving {
namespace {

using pelk::testing::BodyOf;
using pelk::testing::MountedDisk;
using pelk::testing::ServedDrive;

// A decoded reply to a move request. `started` is 0 when the request was carried out and 1 on a
// refusal, with the reason and the advice in the texts.
struct Moved {
  uint8_t started = 0;
  std::string why;
  std::string action;
};

// A drive whose offline files went onto the disk "Old" and are now moving back to this Mac.
class LetGoTest : public ::testing::Test {
 protected:
  // Ends with the files on Old and no move recorded, so each test begins its own move from a
  // settled drive.
  void SetUp() override {
    seed_ = d.commit("seed", "a file, so that the mover has an index to go by");
    ASSERT_EQ(move("", 0).started, 0);  // nothing to do: the files are on this Mac already
    ASSERT_EQ(move(old_.path(), 0).started, 0);
    Sweeper sweeper;
    // Stops at the log line of a finished move. Twenty sweeps are the cap, so a move that never
    // ends fails the assertion below and does not hang.
    for (int sweep = 0; sweep < 20 && !d.log.count(d.drive().label + ": this drive's move finished"); ++sweep) {
      sweeper.sweep({d.shared()}, true);
    }
    ASSERT_FALSE(stores::Storage::read(d.drive().root).value().previous.has_value()) << d.log.text();
  }
  // Moves back to this Mac and pulls Old out before anything is carried across.
  void leave_old_behind() {
    // The move back is recorded while Old is still mounted; the reattach after the unmount is what
    // lets the stores see it as away. No sweep runs in between, so the blocks stay behind on Old.
    ASSERT_EQ(move("", 0).started, 0);
    ASSERT_EQ(stores::Storage::read(d.drive().root).value().previous->name, "Old");
    old_.unmount();
    ASSERT_TRUE(reattach(d.drive()).ok());
  }
  // Sends op 53 through store_move() and reads back one byte and two texts. Mode 0 starts a move,
  // mode 2 lets go, and `waiting` can replace the real count of unsent saves.
  Moved move(const std::string& destination, uint8_t mode,
             const CountWaitingSaves& waiting = waiting_on_missing_disk) {
    body_ = BodyOf{}.text(d.drive().id).text(destination).u8(mode);
    wire::Request r;
    r.op = 53;
    r.body = body_;
    auto reply = store_move(d.fleet(), r, check_destination, kDestinationBound, waiting);
    EXPECT_TRUE(reply.ok()) << ServedDrive::error_of(reply);
    Moved m;
    if (!reply.ok()) return m;
    wire::Body in(*reply);
    m.started = in.u8().value();
    m.why = std::string(in.str().value());
    m.action = std::string(in.str().value());
    return m;
  }

  pelk::testing::TempDir disks_;
  // Declared after disks_, whose path it needs when it is made, and so destroyed before that
  // directory is.
  MountedDisk old_ = MountedDisk::make(MountedDisk::Kind::tmpfs, disks_.path(), "Old", 64ull << 30);
  ServedDrive d;
  wire::Bytes body_;
  int64_t seed_ = 0;
};

TEST_F(LetGoTest, TheDiskMovedOffIsLetGoOnlyWhenItIsGoneAndTheMoveGoesWhereAsked) {
  EXPECT_EQ(move("", 2).why, "This drive's offline files aren't moving.");
  ASSERT_EQ(move("", 0).started, 0);
  // Old is still mounted, so the request passes the destination check and is refused at the source
  // check.
  Moved connected = move("", 2);
  EXPECT_EQ(connected.why, "Old is connected, so the move finishes by itself.");
  old_.unmount();
  ASSERT_TRUE(reattach(d.drive()).ok());
  // The move goes to the Mac, the empty destination, so a path cannot match it.
  Moved elsewhere = move(disks_.join("Other"), 2);
  EXPECT_EQ(elsewhere.why, "This drive's offline files are moving somewhere else.");
  EXPECT_EQ(elsewhere.action, "Pick the disk they're moving to, then let go of the old one.");

  Moved let = move("", 2);
  EXPECT_EQ(std::tie(let.started, let.why, let.action), std::make_tuple(uint8_t{0}, std::string(), std::string()));
  EXPECT_FALSE(stores::Storage::read(d.drive().root).value().previous.has_value());
  EXPECT_EQ(d.log.count(d.drive().label + ": let go of the disk this drive was moving off, which is not connected: "),
            1u)
      << d.log.text();
  // The record no longer names a previous disk, so a second request ends at the first check.
  EXPECT_EQ(move("", 2).why, "This drive's offline files aren't moving.");
}

TEST_F(LetGoTest, AnUnsentSaveOnTheMissingDiskKeepsItFromBeingLetGo) {
  leave_old_behind();
  // Ten bytes round up to the 1 MB that the log line below expects.
  auto one_small_save = [](const std::shared_ptr<Daemon>&) -> Result<WaitingSaves, std::string> {
    return WaitingSaves{1, 10};
  };
  Moved refused = move("", 2, one_small_save);
  EXPECT_EQ(refused.started, 1);
  EXPECT_EQ(refused.why, "Old holds the only copy of 1 file that hasn't uploaded yet.");
  EXPECT_EQ(refused.action, "Plug in Old to finish moving.");
  EXPECT_EQ(d.log.count(d.drive().label + ": letting go of the disk this drive is moving off was refused: 1 file(s) "
                                          "(1 MB) of saves on it have not uploaded"),
            1u)
      << d.log.text();
  EXPECT_EQ(move("", 2, [](const std::shared_ptr<Daemon>&) -> Result<WaitingSaves, std::string> {
              return WaitingSaves{3, 5u << 20};
            }).why,
            "Old holds the only copy of 3 files that hasn't uploaded yet.");
  // Both refusals came before anything was changed, so the move is still recorded.
  EXPECT_TRUE(stores::Storage::read(d.drive().root).value().previous.has_value());

  // Once the saves are counted as gone, the disk is let go.
  EXPECT_EQ(move("", 2).started, 0);
  EXPECT_FALSE(stores::Storage::read(d.drive().root).value().previous.has_value());
}

// The real count: two files whose one shared block spilled onto the disk left behind.
TEST_F(LetGoTest, SavesSpilledOntoTheMissingDiskAreCountedFileByFile) {
  // The same content as the seed, so the two files share one block; the count below still gives
  // two files.
  const int64_t twin = d.commit("twin", "a file, so that the mover has an index to go by");
  d.put_on_disk(seed_);
  d.put_on_disk(twin);
  leave_old_behind();
  EXPECT_EQ(move("", 2).why, "Old holds the only copy of 2 files that hasn't uploaded yet.");
  EXPECT_EQ(d.log.count(d.drive().label + ": letting go of the disk this drive is moving off was refused: 2 file(s) "
                                          "(1 MB) of saves on it have not uploaded"),
            1u)
      << d.log.text();
}

// A save still being staged holds its blocks that spilled onto the disk left behind, so that disk
// is not let go; once its session is swept as idle, nothing holds them and it is.
TEST_F(LetGoTest, AStagingSessionHoldsTheMissingDiskOnlyUntilItIsSweptAsIdle) {
  // Three MiB are staged under session 9, the id that the session lookups below use, and never
  // committed.
  const std::string file = platform::join(d.drive().root, "stage/left.bin");
  pelk::testing::write_pattern(file, 3 << 20);
  auto staged = d.ask(20, BodyOf{}.u64(9).u64(0).u64(3 << 20).text(file));
  ASSERT_TRUE(staged.ok()) << ServedDrive::error_of(staged);
  ASSERT_GT(wire::Body(*staged).u64().value(), 0u);
  auto objects = d.ix().session_objects(9);
  ASSERT_TRUE(objects.ok() && !objects->empty());
  std::vector<index::Hash> hashes;
  for (const index::HashLen& object : *objects) hashes.push_back(object.hash);
  d.put_blocks_on_disk(hashes);
  leave_old_behind();

  // The count of unsent saves lets this through; the refusal comes from the later check of held
  // blocks, as its text shows.
  Moved held = move("", 2);
  EXPECT_EQ(held.why, "Some offline files on Old are still being saved.");
  EXPECT_TRUE(stores::Storage::read(d.drive().root).value().previous.has_value());

  SessionClock::time_point touched;
  {
    // Reading the session's own last touch under its lock lets the sweep be given a time exactly
    // kIdleSession later, with no sleeping.
    std::lock_guard hold(d.drive().sessions->lock);
    touched = d.drive().sessions->sessions.at(9)->state.touched;
  }
  sweep_sessions(d.drive(), touched + kIdleSession);
  EXPECT_EQ(move("", 2).started, 0) << d.log.text();
  EXPECT_FALSE(stores::Storage::read(d.drive().root).value().previous.has_value());
}

// Pinned blocks that were on the disk left behind are listed once each, with the residency they
// lost cleared, and fetched again onto the drive's home; a batch runs at most once a minute.
TEST_F(LetGoTest, PinnedBlocksLeftOnTheMissingDiskAreListedOnceAndFetchedAgain) {
  const int64_t twin = d.commit("twin", "a file, so that the mover has an index to go by");
  const int64_t other = d.commit("other", "another file, unpinned");
  const int64_t seed = seed_;
  d.put_on_disk(seed);
  d.put_on_disk(twin);
  ASSERT_TRUE(d.ix().set_pinned(seed, true).ok());
  ASSERT_TRUE(d.ix().set_pinned(twin, true).ok());
  leave_old_behind();

  auto rows = away::away_pinned(d.drive());
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 1u) << "the two pinned files share their one block; the unpinned file is not asked for";
  EXPECT_EQ((*rows)[0].file_id, seed);
  EXPECT_FALSE((*rows)[0].resident);
  (void)other;

  // The batch runs on a thread with its own share of the drive, so the count falling back shows
  // that the thread has ended. The loop waits at most 3000 times 10 ms, or 30 seconds.
  const long holders = d.shared().use_count();
  away::tick(d.drive());
  away::tick(d.drive());  // the batch started a moment ago: no second one
  for (int i = 0; i < 3000 && d.shared().use_count() > holders; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(d.shared().use_count(), holders) << "the batch thread still holds the drive";
  EXPECT_EQ(d.log.count(d.drive().label + ": 1 block(s) kept offline are on the disk this drive is moving off, which "
                                          "is not connected; they download onto its new home"),
            1u)
      << d.log.text();
  // This drive has no store to fetch from, so the batch stops and is tried again in a minute.
  EXPECT_EQ(d.log.count(d.drive().label + ": pins moving off a disk that is not connected stopped downloading ("), 1u);
  // The mark of a running batch is down again although the batch failed; left up, it would outlive
  // its thread.
  EXPECT_FALSE(away::with_result(d.drive().root, [](away::Watch& w) { return w.pinning; }));
}

struct Block {
  uint8_t moving = 0, pause = 0;
  uint64_t figure = 0;
  std::string from, from_path, to_path;
  uint64_t moved = 0, to_move = 0;
};

// Reads the fields in the order move_block() writes them. The check that no bytes are left catches
// a field added on the writing side only.
Block block_of(Daemon& drive) {
  auto bytes = move_block(drive);
  EXPECT_TRUE(bytes.ok()) << bytes.error();
  Block b;
  if (!bytes.ok()) return b;
  wire::Body in(*bytes);
  b.moving = in.u8().value();
  b.pause = in.u8().value();
  b.figure = in.u64().value();
  b.from = std::string(in.str().value());
  b.from_path = std::string(in.str().value());
  b.to_path = std::string(in.str().value());
  b.moved = in.u64().value();
  b.to_move = in.u64().value();
  EXPECT_EQ(in.left(), 0u);
  return b;
}

TEST_F(LetGoTest, TheMoveBlockSaysWhereTheFilesGoAndWhyTheMoveWaits) {
  Block none = block_of(d.drive());
  EXPECT_EQ(std::tie(none.moving, none.pause, none.figure, none.from, none.from_path, none.to_path, none.moved,
                     none.to_move),
            std::make_tuple(uint8_t{0}, uint8_t{0}, uint64_t{0}, std::string(), std::string(), std::string(),
                            uint64_t{0}, uint64_t{0}));

  ASSERT_EQ(move("", 0).started, 0);
  // No sweep has run since the request, so there is no outcome to show: moving, without a pause.
  // The last text is empty because the Mac has no mount point.
  Block started = block_of(d.drive());
  EXPECT_EQ(std::tie(started.moving, started.pause, started.from, started.from_path, started.to_path),
            std::make_tuple(uint8_t{1}, uint8_t{0}, std::string("Old"), old_.path(), std::string()));

  // Each case gives the outcome code and figure put into Progress, then the moving, pause and
  // figure expected. Codes 0 to 6 show as a pause one higher: 2 with 12 gives pause 3 and figure
  // 12, while 5 with 9 gives pause 6 and figure 0, since only 2 and 6 pass a figure on. Codes 7
  // and 8 show as plain moving.
  struct Case {
    uint8_t state;
    uint64_t figure;
    uint8_t moving, pause;
    uint64_t shown;
  } cases[] = {
      {0, 0, 2, 1, 0}, {1, 0, 2, 2, 0},   {2, 12, 2, 3, 12}, {3, 0, 2, 4, 0}, {5, 9, 2, 6, 0},
      {6, 3, 2, 7, 3}, {8, 0, 1, 0, 0},   {7, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    with_progress(d.drive().id, [&](Progress& p) {
      p.state = c.state;
      p.figure = c.figure;
      p.done = 700;
      p.total = 500;
    });
    Block b = block_of(d.drive());
    EXPECT_EQ(std::tie(b.moving, b.pause, b.figure), std::tie(c.moving, c.pause, c.shown)) << int(c.state);
    EXPECT_EQ(std::tie(b.moved, b.to_move), std::make_tuple(uint64_t{700}, uint64_t{700})) << "done passed the total";
  }

  // Nothing reported yet and the disk moved off is gone: waiting for it.
  with_progress(d.drive().id, [](Progress& p) { p = Progress{}; });
  old_.unmount();
  ASSERT_TRUE(reattach(d.drive()).ok());
  // With no outcome to go by, the pause comes from the stores' own state, and the unmounted source
  // has no path left to show.
  Block away = block_of(d.drive());
  EXPECT_EQ(std::tie(away.moving, away.pause, away.from_path), std::make_tuple(uint8_t{2}, uint8_t{2}, std::string()));
}

}  // namespace
}  // namespace pelk::service::moving
