// This Mac's spill folder after a rebuild: taken back at once when its disk is here, owed a
// reconcile when it is not, and taken back when the disk returns; blocks the index does not know
// stay where they are.
#include "daemon/core/durability/rebuild/spill.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "daemon/core/durability/rebuild/ensure.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/test_support.h"
#include "daemon/core/stores/volume/mount.h"
#include "daemon/core/stores/volume/volume.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"
#include "testing/lost_drive.h"

namespace pelk::rebuild {
namespace {

using index::test::int_of;
using test::Held;

class Spill : public test::LostDrive {};

// Plays the full round: blocks are spilled on a mounted disk, the disk leaves, the index is
// rebuilt without it, and its return lets reconcile_spill claim what the index knows. One known
// and one unknown block go through together, so the counts can tell them apart.
TEST_F(Spill, AFolderOnADiskThatIsAwayIsTakenBackWhenTheDiskReturns) {
  auto disk = pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::ext4, dir.path(), "Studio", 64 << 20);
  {
    auto mounts = stores::volume::Mount::all();
    ASSERT_TRUE(mounts.ok());
    const stores::volume::Mount* mount = nullptr;
    // The disk's mount is picked from the system's list by its path; the pointer reaches into
    // mounts, which must outlive it.
    for (const auto& m : *mounts) {
      if (m.path == disk.path()) mount = &m;
    }
    ASSERT_NE(mount, nullptr);
    auto marked = stores::volume::mark(*mount, "D1", cipher);
    ASSERT_TRUE(marked.ok()) << marked.error().text;
    stores::Storage storage;
    // The record names the disk by the store that mark returned, and the id file below holds the
    // same D1 the disk was marked with.
    storage.home = stores::volume::Named{marked->store, "Studio"};
    ASSERT_TRUE(storage.write(root).ok());
    ASSERT_TRUE(platform::replace_file(root + "/id", "D1").ok());
  }
  auto opened = stores::Stores::open(root, key);
  ASSERT_TRUE(opened.ok()) << opened.error().text;
  ASSERT_TRUE(opened->spill) << "disk " << opened->disk.has_value() << " away " << opened->disk_away;
  const std::string spill = opened->spill->dir;
  const Held known = hold_in(spill, "spilled before the loss");
  const Held stranger = hold_in(spill, "spilled, nobody's");
  // The published row names known alone, so the rebuilt index does not know stranger.
  publish(file_row(1, "a", {{known, false}}));

  // The disk goes before ensure runs, so the rebuild cannot walk the folder and has to leave the
  // marker.
  disk.unplug();
  // The capture spans the calls that follow, so the counts after the disk's return would also
  // catch a line logged too early, while it was away.
  testing::StderrCapture log;
  auto r = ensure(root, backend(), key, clock());
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_TRUE(*r);
  EXPECT_EQ((*r)->taken_back, 0u);
  EXPECT_EQ(read(root + "/spill.reconcile"), "this Mac's spill folder is owed a reconcile against the rebuilt index\n");
  EXPECT_EQ(log.count("pelkos: this Mac's spill folder is on the drive's storage disk, which is not connected; the "
                      "saves spilled there are taken back into the rebuilt index when it is, and nothing is deleted "
                      "meanwhile"), 1u);
  EXPECT_EQ(reconcile_spill(root, key).outcome, ReconcileSpill::Outcome::NothingToDo) << "still away";
  EXPECT_TRUE(std::filesystem::exists(root + "/spill.reconcile"));

  disk.plug_in();
  auto back = reconcile_spill(root, key);
  ASSERT_EQ(back.outcome, ReconcileSpill::Outcome::Done) << (back.why ? back.why->text : "");
  // Two files lie in the folder, but only known enters these counts; stranger shows up in the log
  // alone.
  EXPECT_EQ(back.counts.taken_back, 1u);
  EXPECT_EQ(back.counts.owed, 1u);
  EXPECT_FALSE(std::filesystem::exists(root + "/spill.reconcile"));
  EXPECT_EQ(log.count("pelkos: this Mac's spill folder is back: 1 block(s) taken back into the index, 1 owed to the "
                      "backend again"), 1u);
  EXPECT_EQ(log.count("pelkos: 1 block file(s) in this Mac's spill folder on the drive's storage disk belong to no "
                      "file in the rebuilt index; they are left where they are, and nothing deletes them"), 1u);
  EXPECT_TRUE(std::filesystem::exists(known.path));
  EXPECT_TRUE(std::filesystem::exists(stranger.path));
  // The marker is gone, so this call ends at its first lookup.
  EXPECT_EQ(reconcile_spill(root, key).outcome, ReconcileSpill::Outcome::NothingToDo) << "done once";
}

TEST_F(Spill, AStorageRecordThatCannotBeReadMayNameADiskSoTheFolderIsOwed) {
  publish(file_row(1, "a", {}));
  hold("x");
  // From such a record spilled cannot tell whether a disk is named, so the folder has to be taken
  // as away.
  ASSERT_TRUE(platform::replace_file(root + "/storage", "this line is not understood\n").ok());
  auto r = ensure(root, backend(), key, clock());
  ASSERT_TRUE(r.ok()) << r.error().display();
  // The marker text is 69 characters and a newline.
  EXPECT_EQ(read(root + "/spill.reconcile").size(), 70u);
  EXPECT_EQ(reconcile_spill(root, key).outcome, ReconcileSpill::Outcome::NothingToDo);
  EXPECT_TRUE(std::filesystem::exists(root + "/spill.reconcile"));
}

TEST_F(Spill, AFolderHereGivesBackTheBlocksTheIndexKnowsAndKeepsTheRest) {
  const Held known = hold("spilled and known");
  publish(file_row(1, "a", {{known, false}}));
  ASSERT_TRUE(ensure(root, backend(), key, clock()).ok());

  // The spill folder: a store folder of its own, holding the known block and one nobody claims.
  const std::string spill = dir.join("disk/spill/1");
  const stores::Stores there = stores::Stores::fresh(spill, key);
  // The block keeps its hash but needs the path a store rooted at the spill folder gives it; the
  // rename needs that path's folders to exist first.
  const std::string kept = there.mac.sharded(known.hash);
  std::filesystem::create_directories(platform::folder_of(kept));
  std::filesystem::rename(known.path, kept);
  const std::string stranger = hold_in(spill, "spilled, nobody's").path;
  {
    auto ix = index::Index::open(index_path());
    ASSERT_TRUE(ix.ok());
    // ensure has already taken the block back from the drive's own store. Clearing both columns
    // makes its row unclaimed again, so that admit and reown_unshipped have something to change
    // and both counts come out as 1.
    index::test::exec(ix->conn(), "UPDATE objects SET resident = 0, dirty_seq = NULL");
    testing::StderrCapture log;
    auto counts = take_back_spilled(*ix, spill, key);
    ASSERT_TRUE(counts.ok()) << counts.error().text;
    EXPECT_EQ(counts->taken_back, 1u);
    EXPECT_EQ(counts->owed, 1u);
    EXPECT_EQ(log.count("pelkos: 1 block file(s) in this Mac's spill folder on the drive's storage disk belong to no "
                        "file in the rebuilt index; they are left where they are, and nothing deletes them"), 1u);
  }
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_TRUE(std::filesystem::exists(stranger));
}

}  // namespace
}  // namespace pelk::rebuild
