/*
 * Runs scrub_before on small test drives and checks both the report and which files are left. The
 * fixture fixes a cutoff, and its helpers stamp files an hour before or a minute after it, so age
 * comes from the modification time and no test has to wait. Rows decide the rest: file_row keeps
 * the index from being empty, and object_row marks a block resident or not. The refusal tests also
 * check that nothing was deleted before the refusal.
 */
#include "daemon/core/cache/scrub.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "daemon/core/cache/stage_test_drive.h"
#include "testing/log_capture.h"

namespace pelk::cache {
namespace {

using test::chunk_of;
using test::exists;
using test::set_mtime;
using test::shifted;
using test::TestDrive;

class ScrubTest : public ::testing::Test {
 protected:
  // The daemon "started" now; leftovers are made an hour older, work of the running daemon newer.
  const struct timespec cutoff = test::wall_now();
  // Members are initialized in the order they are declared, so `cutoff` must stay above the two
  // times derived from it.
  const struct timespec old_time = shifted(cutoff, -3600);
  const struct timespec new_time = shifted(cutoff, 60);

  // The time is set after the write, which would otherwise leave the file stamped with the present
  // and too new to be removed. Passing `sealer` makes a block sealed under another key.
  std::string old_block(TestDrive& d, const SaveChunk& c, const cipher::Cipher* sealer = nullptr) {
    std::string p = d.put_block(c, sealer);
    set_mtime(p, old_time);
    return p;
  }
  std::string tmp_file(TestDrive& d, const std::string& name, const struct timespec& when) {
    std::string p = d.put_tmp(name);
    set_mtime(p, when);
    return p;
  }
};

// No file_row call is made here, and that is what leaves the index empty.
TEST_F(ScrubTest, EmptyIndexBesideBlockFilesRefusesWithTheCountAndRemovesNothing) {
  TestDrive d;
  std::vector<std::string> paths;
  for (int i = 0; i < 300; ++i) paths.push_back(old_block(d, chunk_of("block " + std::to_string(i))));
  std::string partial = tmp_file(d, "left.1", old_time);

  auto r = scrub_before(d.root(), d.key, *d.index, cutoff);
  ASSERT_FALSE(r.ok());
  const auto* refusal = r.error().as<CacheError::EmptyIndex>();
  ASSERT_NE(refusal, nullptr) << r.error().text();
  EXPECT_EQ(refusal->blocks, 300u);
  // A result of 0 from rfind with position 0 means that the text starts with this phrase.
  EXPECT_EQ(r.error().text().rfind("refusing to collect 300 block file(s) against an index that holds no files", 0),
            0u);
  for (const std::string& p : paths) EXPECT_TRUE(exists(p)) << p;
  EXPECT_TRUE(exists(partial)) << "the refusal comes before any partial file is swept";
}

TEST_F(ScrubTest, EmptyIndexWithoutBlockFilesSweepsOnlyOldPartials) {
  // The two cases take different paths: with the folder the block files are counted and come to 0,
  // without it the store opening and the count are both skipped.
  for (bool blocks_folder : {true, false}) {
    SCOPED_TRACE(blocks_folder ? "empty blocks folder" : "no blocks folder");
    TestDrive d;
    if (!blocks_folder) std::filesystem::remove_all(d.dir.join("blocks"));
    std::string old_partial = tmp_file(d, "old.1", old_time);
    std::string new_partial = tmp_file(d, "new.1", new_time);

    auto r = scrub_before(d.root(), d.key, *d.index, cutoff);
    ASSERT_TRUE(r.ok()) << r.error().text();
    // One partial file, no unclaimed or foreign blocks, and 7 bytes, the size of the single file
    // removed.
    EXPECT_EQ(*r, (ScrubReport{1, 0, 0, 7}));
    EXPECT_FALSE(exists(old_partial));
    EXPECT_TRUE(exists(new_partial));
  }
}

// A block write's temporary files lie beside the blocks in their shard folder: the scrub removes
// the ones a crash left (older than the start) and leaves those of the running daemon and the
// block they sit beside.
TEST_F(ScrubTest, OldTemporariesBesideTheBlocksGoAndNewerOnesAndTheBlockStay) {
  TestDrive d;
  // Without this row the block file below would meet an empty index, and the scrub would refuse
  // before it reached the temporaries.
  d.file_row(1);
  const SaveChunk c = chunk_of("a block beside its temporaries");
  d.object_row(c, true);
  const std::string block = old_block(d, c);
  auto temporary = [&](const struct timespec& when) {
    const std::string p = d.stores.mac.tmp(c.block.hash);
    auto fd = d.stores.mac.open_tmp(p);
    EXPECT_TRUE(fd.ok()) << (fd.ok() ? "" : fd.error().text);
    set_mtime(p, when);
    return p;
  };
  const std::string left = temporary(old_time), writing = temporary(new_time);
  // Proves that the temporaries lie in the block's own shard folder, so the test covers the shard
  // sweep and not the one of tmp/.
  ASSERT_EQ(platform::folder_of(left), platform::folder_of(block));

  auto r = scrub_before(d.root(), d.key, *d.index, cutoff);
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->partial, 1u);
  EXPECT_EQ(r->unclaimed, 0u);
  EXPECT_FALSE(exists(left));
  EXPECT_TRUE(exists(writing));
  EXPECT_TRUE(exists(block));
}

// Sets up one file for each outcome: resident, marked not resident, without a row, too new, and
// foreign, plus an old and a new partial file.
TEST_F(ScrubTest, RemovesOnlyOldFilesOfBlocksNotResidentAndLeavesForeignOnes) {
  TestDrive d;
  d.file_row(1);
  cipher::Cipher other(test::drive_key(99));

  SaveChunk kept = chunk_of("resident, old");
  d.object_row(kept, true);
  std::string kept_path = old_block(d, kept);

  SaveChunk dropped = chunk_of("marked not resident, old");
  d.object_row(dropped, false);
  std::string dropped_path = old_block(d, dropped);

  // Has no row, like the foreign block below, but opens under the drive key. That difference alone
  // decides that this one is deleted and the other is kept.
  SaveChunk unknown = chunk_of("no row at all, old");
  std::string unknown_path = old_block(d, unknown);

  SaveChunk recent = chunk_of("not resident, written after the start");
  d.object_row(recent, false);
  // Written with put_block directly, since old_block would date it before the cutoff. Not being
  // resident is not enough to remove it.
  std::string recent_path = d.put_block(recent);
  set_mtime(recent_path, new_time);

  SaveChunk foreign = chunk_of("sealed under another key");
  std::string foreign_path = old_block(d, foreign, &other);

  std::string old_partial = tmp_file(d, "old.2", old_time);
  std::string new_partial = tmp_file(d, "new.2", new_time);

  // Measured before the scrub, because the three files are gone afterwards.
  uint64_t removed_bytes = std::filesystem::file_size(dropped_path) + std::filesystem::file_size(unknown_path) +
                           std::filesystem::file_size(old_partial);
  std::string said;
  // Declared outside the inner scope so that the result outlives the log capture, which covers
  // only the scrub itself.
  Result<ScrubReport, CacheError> r = ScrubReport{};
  {
    pelk::testing::StderrCapture log;
    r = scrub_before(d.root(), d.key, *d.index, cutoff);
    said = log.text();
  }
  ASSERT_TRUE(r.ok()) << r.error().text();
  // One old partial, two unclaimed blocks (`dropped` and `unknown`), one foreign block, and the
  // bytes of the three removed files.
  EXPECT_EQ(*r, (ScrubReport{1, 2, 1, removed_bytes}));

  EXPECT_TRUE(exists(kept_path));
  EXPECT_FALSE(exists(dropped_path));
  EXPECT_FALSE(exists(unknown_path));
  EXPECT_TRUE(exists(recent_path));
  EXPECT_TRUE(exists(foreign_path));
  EXPECT_FALSE(exists(old_partial));
  EXPECT_TRUE(exists(new_partial));
  EXPECT_NE(said.find("pelkos-core: scrub: 1 sealed block file(s) no row claims do not open under this drive key "
                      "(another key's, damaged, or unreadable); left on disk, never unlinked by name"),
            std::string::npos)
      << said;
}

TEST_F(ScrubTest, RemovesUnclaimedFilesAcrossMoreThanOneBatch) {
  TestDrive d;
  d.file_row(1);
  // With a batch of 1024 this makes 1029 files, so five are left for a second batch. It also shows
  // that the walk carries on after the first batch has been deleted from the folders it is
  // reading.
  const size_t n = kScrubBatch + 5;
  for (size_t i = 0; i < n; ++i) old_block(d, chunk_of("unclaimed " + std::to_string(i)));

  auto r = scrub_before(d.root(), d.key, *d.index, cutoff);
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->unclaimed, n);
  size_t left = 0;
  // Counts regular files only, so shard folders left empty do not matter.
  for (auto& e : std::filesystem::recursive_directory_iterator(d.dir.join("blocks"))) left += e.is_regular_file();
  EXPECT_EQ(left, 0u);
}

TEST_F(ScrubTest, MarkerOfAnotherKeyRefusesAndChangesNothing) {
  TestDrive d;
  d.file_row(1);
  std::string block = old_block(d, chunk_of("would be unclaimed"));
  std::string partial = tmp_file(d, "old.3", old_time);
  // Replaces the proof of ownership with the names check of key 42, while the block itself is
  // still sealed under the drive's key. The marker alone is enough for a refusal.
  ASSERT_TRUE(stores::write_marker(d.root(), 2, cipher::Cipher(test::drive_key(42)).names_check()).ok());

  auto r = scrub_before(d.root(), d.key, *d.index, cutoff);
  ASSERT_FALSE(r.ok());
  ASSERT_NE(r.error().as<CacheError::Names>(), nullptr) << r.error().text();
  EXPECT_EQ(r.error().text(),
            "refusing to rename or delete block files by name: this store's marker names another drive key. Nothing "
            "was changed");
  EXPECT_TRUE(exists(block));
  // The partial file is old enough to go, so its survival shows that the names are checked before
  // the sweep.
  EXPECT_TRUE(exists(partial));
}

}  // namespace
}  // namespace pelk::cache
