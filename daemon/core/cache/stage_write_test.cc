/*
 * Checks the group split, the writing of whole batches and the staging of single blocks against
 * real files in a temporary drive. The batch tests build 17 chunks, pass them through write_chunks
 * and then look at which block files exist, since the outcome of a failure depends on which group
 * a chunk falls in. Failures are provoked in two ways: by bytes that disagree with their record,
 * and by a plain file standing where a shard folder belongs.
 */
#include "daemon/core/cache/stage_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/cache/stage_at.h"
#include "daemon/core/cache/stage_test_drive.h"

namespace pelk::cache {
namespace {

using test::chunk_of;
using test::exists;
using test::TestDrive;

// The rows sit around the points where the group size changes: 8 chunks still go one to a group, 9
// need groups of 2 and so only five groups, and 65 need groups of 9, with 2 left for the eighth.
TEST(StageGroups, SplitsABatchIntoAtMostEightGroupsInOrder) {
  struct Row {
    size_t chunks;
    std::vector<size_t> sizes;
  };
  const std::vector<Row> rows = {
      {0, {}},
      {1, {1}},
      {8, {1, 1, 1, 1, 1, 1, 1, 1}},
      {9, {2, 2, 2, 2, 1}},
      {17, {3, 3, 3, 3, 3, 2}},
      {64, {8, 8, 8, 8, 8, 8, 8, 8}},
      {65, {9, 9, 9, 9, 9, 9, 9, 2}},
  };
  for (const Row& r : rows) {
    auto groups = stage_groups(r.chunks);
    std::vector<size_t> sizes;
    size_t next = 0;
    for (auto [begin, end] : groups) {
      EXPECT_EQ(begin, next) << r.chunks << " chunks: groups follow each other";
      sizes.push_back(end - begin);
      next = end;
    }
    EXPECT_EQ(sizes, r.sizes) << r.chunks << " chunks";
  }
}

// The number in the text gives each chunk its own hash and so its own block file. The offsets
// leave gaps between chunks, which does not matter here because the writers pass on only hash and
// length.
std::vector<SaveChunk> numbered_chunks(size_t n) {
  std::vector<SaveChunk> out;
  for (size_t i = 0; i < n; ++i) out.push_back(chunk_of("chunk number " + std::to_string(i), i * 100));
  return out;
}


TEST(WriteChunks, WritesEveryPlannedChunkSealedAndNothingElse) {
  TestDrive d;
  auto chunks = numbered_chunks(17);
  std::vector<size_t> positions;
  for (size_t i = 0; i < chunks.size(); i += 1) {
    // Leaving one out makes positions and chunk numbers differ from there on: positions[4] is 5. A
    // writer that used its loop index as the chunk number would write chunk 4 and miss chunk 16.
    if (i != 4) positions.push_back(i);  // chunk 4 is not planned
  }
  auto r = write_chunks(d.stores.mac, d.cipher, chunks, positions);
  ASSERT_TRUE(r.ok()) << r.error().text();
  for (size_t i = 0; i < chunks.size(); ++i) {
    const std::string path = d.stores.mac.sharded(chunks[i].block.hash);
    if (i == 4) {
      EXPECT_FALSE(exists(path));
      continue;
    }
    auto sealed = platform::read_file(path);
    ASSERT_TRUE(sealed.ok()) << path;
    auto plain = d.cipher.open(chunks[i].block.hash, platform::as_bytes(*sealed));
    ASSERT_TRUE(plain.ok()) << "chunk " << i;
    EXPECT_EQ(*plain, chunks[i].bytes);
  }
  EXPECT_EQ(test::temporaries_in(d.dir.path()).size(), 0u);
}

TEST(WriteChunks, AnswersTheFirstFailingGroupsErrorAndOtherGroupsStillWrite) {
  TestDrive d;
  auto chunks = numbered_chunks(17);  // groups of 3: chunk 4 is in group 1, chunk 13 in group 4
  // Both chunks keep the hash and length of their original bytes, so each now disagrees with its
  // record. The two failing groups run at the same time and either may fail first, yet the answer
  // has to be chunk 4's error because group 1 comes before group 4.
  chunks[13].bytes.push_back('x');
  chunks[4].bytes.pop_back();
  std::vector<size_t> positions(chunks.size());
  std::iota(positions.begin(), positions.end(), 0);

  auto r = write_chunks(d.stores.mac, d.cipher, chunks, positions);
  ASSERT_FALSE(r.ok());
  const auto* bad = r.error().as<CacheError::Corrupt>();
  ASSERT_NE(bad, nullptr) << r.error().text();
  EXPECT_EQ(bad->expected, chunks[4].block.hash);
  // The error carries the length of the bytes handed in, 13 here, and not the 14 of the block
  // record.
  EXPECT_EQ(bad->len, chunks[4].bytes.size());
  EXPECT_TRUE(exists(d.stores.mac.sharded(chunks[3].block.hash))) << "written before the failure in its group";
  EXPECT_FALSE(exists(d.stores.mac.sharded(chunks[5].block.hash))) << "its group stopped at the failure";
  EXPECT_TRUE(exists(d.stores.mac.sharded(chunks[16].block.hash))) << "another group";
  EXPECT_EQ(test::temporaries_in(d.dir.path()).size(), 0u) << "what was written is placed, nothing is left behind";
}

TEST(WriteChunks, APlaceThatFailsAnswersItsErrorAndLeavesNoTemporaryFile) {
  TestDrive d;
  auto chunks = numbered_chunks(17);  // groups of 3: chunk 4 is the second of group 1
  std::vector<size_t> positions(chunks.size());
  std::iota(positions.begin(), positions.end(), 0);
  // A plain file where chunk 4's shard folder belongs makes its move into place fail.
  const std::string shard = platform::folder_of(d.stores.mac.sharded(chunks[4].block.hash));
  // A chunk sharing chunk 4's shard folder would be blocked by the plain file too. Chunks 3 and 16
  // would then be missing, and chunk 5 would be absent for the wrong reason, so the test stops
  // here if the hashes ever fall that way.
  for (size_t i : {3, 5, 16}) {
    ASSERT_NE(platform::folder_of(d.stores.mac.sharded(chunks[i].block.hash)), shard) << "fixture: chunk " << i;
  }
  // The path is cut down to the part below the drive root; the + 1 drops the slash after it.
  d.dir.write(shard.substr(d.root().size() + 1), "not a folder");

  auto r = write_chunks(d.stores.mac, d.cipher, chunks, positions);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().as<CacheError::Io>(), nullptr) << r.error().text();
  EXPECT_TRUE(exists(d.stores.mac.sharded(chunks[3].block.hash))) << "placed before the failure in its group";
  EXPECT_FALSE(exists(d.stores.mac.sharded(chunks[5].block.hash))) << "its group stopped at the failure";
  EXPECT_TRUE(exists(d.stores.mac.sharded(chunks[16].block.hash))) << "another group";
  EXPECT_EQ(test::temporaries_in(d.dir.path()).size(), 0u) << "the failed block's and its group's later files are removed";
}

TEST(StageAt, RefusesBytesThatDoNotMatchTheBlockAndWritesNothing) {
  TestDrive d;
  SaveChunk c = chunk_of("the real bytes");
  struct Row {
    const char* what;
    uint32_t expected;
    platform::Bytes bytes;
  };
  // Each row can be caught by one check only. The first has bytes that match the hash but a length
  // of 15 expected against 14 given; the second has the right length of 14 but another hash.
  const std::vector<Row> rows = {
      {"shorter than expected", c.block.len + 1, c.bytes},
      {"other bytes of the same length", c.block.len, test::bytes_of("the fake bytes")},
  };
  for (const Row& r : rows) {
    auto w = stage_at(d.stores.mac, d.cipher, c.block.hash, r.expected, r.bytes, true);
    ASSERT_FALSE(w.ok()) << r.what;
    const auto* bad = w.error().as<CacheError::Corrupt>();
    ASSERT_NE(bad, nullptr) << r.what << ": " << w.error().text();
    EXPECT_EQ(bad->expected, c.block.hash) << r.what;
    EXPECT_FALSE(exists(d.stores.mac.sharded(c.block.hash))) << r.what;
  }
  EXPECT_EQ(test::temporaries_in(d.dir.path()).size(), 0u);
}

TEST(StageAt, AFailedPlaceRemovesTheTemporaryFile) {
  TestDrive d;
  SaveChunk c = chunk_of("cannot be placed");
  // A plain file where the block's shard folder belongs makes the move into place fail.
  std::string shard = platform::folder_of(d.stores.mac.sharded(c.block.hash));
  d.dir.write(shard.substr(d.root().size() + 1), "not a folder");

  auto w = stage_at(d.stores.mac, d.cipher, c.block.hash, c.block.len, c.bytes, true);
  ASSERT_FALSE(w.ok());
  ASSERT_NE(w.error().as<CacheError::Io>(), nullptr) << w.error().text();
  EXPECT_EQ(test::temporaries_in(d.dir.path()).size(), 0u);
}

// A block is written through its temporary file owner-only, under the usual umask as well.
TEST(StageAt, ABlockFileIsOwnerOnly) {
  ::umask(022);
  TestDrive d;
  SaveChunk c = chunk_of("kept to this account");
  ASSERT_TRUE(stage_at(d.stores.mac, d.cipher, c.block.hash, c.block.len, c.bytes, true).ok());
  struct stat st {};
  ASSERT_EQ(::stat(d.stores.mac.sharded(c.block.hash).c_str(), &st), 0);
  // st_mode also holds the file type, so the mask keeps just the permission bits. A umask of 022
  // alone would turn a 0666 create into 0644, so 0600 shows that the writer asked for it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace pelk::cache
