#include "daemon/service/workers/moving/mover_worker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "daemon/core/cache/cache.h"
#include "daemon/core/stores/storage.h"
#include "daemon/service/workers/away/status.h"
#include "daemon/service/workers/moving/progress.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::service::moving {
namespace {

using pelk::testing::BodyOf;
using pelk::testing::MountedDisk;
using pelk::testing::ServedDrive;

TEST(MoverWorker, AnOutcomeIsSaidWhenItStartsOrItsFigureChangesAndNeverForRoutinePasses) {
  struct Case {
    uint8_t last, last_sub;
    uint64_t last_figure;
    uint8_t code, sub;
    uint64_t figure;
    bool said;
  } cases[] = {
      {10, 0, 0, 1, 0, 0, true},    // the first wait since the drive was opened
      {1, 0, 0, 1, 0, 0, false},    // the same wait again
      {1, 0, 0, 0, 0, 0, true},     // another wait
      {2, 0, 40, 2, 0, 40, false},  // no room, the same shortfall
      {2, 0, 40, 2, 0, 41, true},   // no room, a new shortfall
      {2, 0, 40, 2, 1, 40, true},   // no room, now on the other side
      {6, 0, 3, 6, 0, 3, false},    // unmovable, the same count
      {6, 0, 3, 6, 0, 2, true},     // unmovable, a new count
      {5, 0, 0, 5, 0, 7, false},    // another Mac's saves: the figure does not count
      {8, 0, 0, 7, 0, 0, false},    // nothing to do
      {7, 0, 0, 8, 0, 0, false},    // more to do
      {8, 0, 0, 9, 0, 0, true},     // finished
      {9, 0, 0, 9, 0, 0, false},    // finished, said already
  };
  for (const Case& c : cases) {
    EXPECT_EQ(worth_saying_again(c.last, c.last_sub, c.last_figure, c.code, c.sub, c.figure), c.said)
        << int(c.last) << " -> " << int(c.code) << " figure " << c.figure;
  }
  EXPECT_EQ(outcome_sentence(2, 12), "the move waits for room: 12 MB of offline files do not fit where they are going");
  EXPECT_EQ(outcome_sentence(6, 3),
            "the move waits: 3 file(s) on the disk it moves off can be neither moved nor confirmed in the backend");
  EXPECT_EQ(outcome_sentence(8, 0), std::nullopt);
}

TEST(MoverWorker, AMoveOntoATmpfsDiskIsCarriedAcrossAndFinishes) {
  pelk::testing::TempDir disks;
  MountedDisk disk = MountedDisk::make(MountedDisk::Kind::tmpfs, disks.path(), "Fast", 64ull << 30);
  ServedDrive d;
  d.commit("notes", "a saved file that has not uploaded");
  // Operation 51 answers the disk's own block, then the move block: empty before any move, and
  // moving with nothing reported once one is recorded.
  const wire::Bytes away_block = away::status(d.drive(), "").value();
  const wire::Bytes no_move(32, 0);  // u8, u8, u64, three empty texts, u64, u64
  auto before = d.ask(51, BodyOf{}.text(d.drive().id));
  ASSERT_TRUE(before.ok()) << ServedDrive::error_of(before);
  EXPECT_EQ(*before, [&] { wire::Bytes b = away_block; b.insert(b.end(), no_move.begin(), no_move.end()); return b; }());
  EXPECT_EQ(ServedDrive::error_of(d.ask(51, BodyOf{}.text("elsewhere"))),
            "no drive open on this Mac has that id, so its storage cannot be asked about");

  auto started = d.ask(53, BodyOf{}.text(d.drive().id).text(disk.path()).u8(0));
  ASSERT_TRUE(started.ok()) << ServedDrive::error_of(started);
  wire::Body in(*started);
  ASSERT_EQ(in.u8().value(), 0) << in.str().value();
  auto storage = stores::Storage::read(d.drive().root).value();
  ASSERT_TRUE(storage.home.has_value());
  EXPECT_EQ(storage.home->name, "Fast");
  EXPECT_TRUE(storage.previous_is_mac());
  Progress at_start;
  with_progress(d.drive().id, [&](Progress& p) { at_start = p; });
  EXPECT_EQ(at_start.state, kNothingReported);
  EXPECT_EQ(at_start.done, 0u);
  auto moving = d.ask(51, BodyOf{}.text(d.drive().id));
  ASSERT_TRUE(moving.ok()) << ServedDrive::error_of(moving);
  ASSERT_GT(moving->size(), away::status(d.drive(), "").value().size());
  EXPECT_EQ((*moving)[away::status(d.drive(), "").value().size()], 1) << "moving, nothing reported yet";

  Sweeper sweeper;
  std::set<uint8_t> states;
  const std::string finished = d.drive().label + ": this drive's move finished";
  for (int sweep = 0; sweep < 20 && !d.log.count(finished); ++sweep) {
    sweeper.sweep({d.shared()}, sweep == 0);
    with_progress(d.drive().id, [&](Progress& p) { states.insert(p.state); });
  }
  EXPECT_EQ(d.log.count(finished), 1u) << d.log.text();
  EXPECT_TRUE(states.count(9)) << d.log.text();

  // The record no longer names the disk moved off.
  EXPECT_FALSE(stores::Storage::read(d.drive().root).value().previous.has_value());
  sweeper.sweep({d.shared()}, false);
  EXPECT_EQ(d.log.count(finished), 1u) << "a finished move is said once";
  disk.unmount();
}

}  // namespace
}  // namespace pelk::service::moving
