/*
 * Runs Staged against a real index file: one test stages, installs and compares again, the other
 * changes one thing at a time and expects held_by to notice. The drive keeps its own connection
 * open while Staged opens a second one on the same path, so the tests also cover what one
 * connection sees of the other's work.
 */
#include "daemon/core/cache/staged.h"

#include <gtest/gtest.h>

#include <vector>

#include "daemon/core/cache/stage_test_drive.h"

namespace pelk::cache {
namespace {

using test::chunk_of;
using test::TestDrive;

// Lays the texts end to end: "alpha", "beta", "gamma" and "delta" get offsets 0, 5, 9 and 14.
std::vector<chunk::Block> tiled(const std::vector<std::string>& texts) {
  std::vector<chunk::Block> out;
  uint64_t at = 0;
  for (const auto& t : texts) {
    out.push_back(chunk_of(t, at).block);
    at += t.size();
  }
  return out;
}

// Right only for blocks in order without gaps, as tiled makes them: 14 + 5 = 19 for the four
// above.
uint64_t size_of(const std::vector<chunk::Block>& blocks) {
  return blocks.empty() ? 0 : blocks.back().offset + blocks.back().len;
}

TEST(Staged, InstallsThroughItsOwnConnectionAndReleasesTheSession) {
  TestDrive d;
  auto blocks = tiled({"first block", "second block", "third"});
  ASSERT_TRUE(d.index->stage_pending_from(5, blocks, std::nullopt).ok());
  // Without holds to begin with, the check after the install would pass even if nothing had been
  // released.
  ASSERT_FALSE(d.index->session_objects(5)->empty());

  Staged staged{blocks, d.index_path(), size_of(blocks), 5};
  auto installed = staged.install(index::Install{index::Install::Child{0, "saved.bin"}}, [](uint64_t) { return true; });
  ASSERT_TRUE(installed.ok()) << installed.error().display();
  EXPECT_TRUE(d.index->session_objects(5)->empty());
  auto held = staged.held_by(installed->id, static_cast<int64_t>(installed->generation));
  ASSERT_TRUE(held.ok()) << held.error().display();
  EXPECT_TRUE(*held);
}

TEST(Staged, HeldByAnswersFalseForAnyDifferenceFromTheIndex) {
  TestDrive d;
  auto blocks = tiled({"alpha", "beta", "gamma", "delta"});
  auto installed = d.index->install_map(index::Install{index::Install::Child{0, "f"}}, size_of(blocks), blocks);
  ASSERT_TRUE(installed.ok()) << installed.error().display();
  const int64_t id = installed->id;
  const int64_t version = static_cast<int64_t>(installed->generation);

  std::vector<chunk::Block> shorter(blocks.begin(), blocks.end() - 1);
  std::vector<chunk::Block> longer = blocks;
  longer.push_back(chunk_of("epsilon", size_of(blocks)).block);
  std::vector<chunk::Block> other_hash = blocks;
  other_hash[2].hash[0] ^= 1;
  std::vector<chunk::Block> other_offset = blocks;
  other_offset[1].offset += 1;

  struct Row {
    const char* what;
    std::vector<chunk::Block> chunks;
    uint64_t size;
    int64_t file;
    int64_t expected;
    bool held;
  };
  // The rows with altered chunks keep the installed size, so the size check passes and the block
  // comparison has to decide. With three chunks the fourth row finds none to match; with five, one
  // is left over.
  const std::vector<Row> rows = {
      {"the same content", blocks, size_of(blocks), id, version, true},
      {"the version moved on", blocks, size_of(blocks), id, version - 1, false},
      {"another size", blocks, size_of(blocks) + 1, id, version, false},
      {"fewer staged chunks than blocks", shorter, size_of(blocks), id, version, false},
      {"more staged chunks than blocks", longer, size_of(blocks), id, version, false},
      {"a different hash", other_hash, size_of(blocks), id, version, false},
      {"a different offset", other_offset, size_of(blocks), id, version, false},
      {"no such file", blocks, size_of(blocks), id + 100, 0, false},
  };
  for (const Row& r : rows) {
    // The session is 0 because held_by does not read it.
    Staged staged{r.chunks, d.index_path(), r.size, 0};
    auto held = staged.held_by(r.file, r.expected);
    ASSERT_TRUE(held.ok()) << r.what << ": " << held.error().display();
    EXPECT_EQ(*held, r.held) << r.what;
  }
}

}  // namespace
}  // namespace pelk::cache
