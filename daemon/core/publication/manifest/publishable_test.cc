// What may be published: the committed row built from an index row, the ranges it declares per
// pack, and the size limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/core/publication/manifest/committed_row.h"
#include "daemon/core/publication/manifest/limits.h"
#include "daemon/core/publication/manifest/ranges.h"

namespace pelk::manifest {
namespace {

const std::string kPrefix = "drv/";
const std::string kFile = "0123456789abcdef0123456789abcdef";
const std::string kFolder(32, '0');
const std::string kHex(64, 'a');
const std::string kOtherHex(64, 'b');

// Makes a block whose fields follow from its index: block 2 covers file bytes 20 to 30 and has a
// hash filled with 2s. The full object key, prefix included, and the place in the pack are the
// caller's choice.
ManifestBlock located(uint32_t idx, const std::string& okey, uint64_t offset, uint32_t sealed_len = 38) {
  Hash h{};
  h.fill(static_cast<uint8_t>(idx));
  return ManifestBlock{idx, uint64_t{idx} * 10, h, 10, BlockLocation{okey, offset, sealed_len}};
}

TEST(CommittedRowOf, PacksAreNamedOnceInOrderOfFirstUse) {
  ManifestRow row{.id = 5, .parent = 2, .name = "a.bin", .size = 30, .pinned = true, .mtime = 77, .displaced = 3,
                  .generation = 9};
  row.streams = {{"s", {1}}};
  // The pack ending in b's comes first although the one ending in a's sorts lower, so sorting by
  // name would fail the test. Block 2 returns to the first pack and must not add a second entry
  // for it.
  row.blocks = {located(0, kPrefix + "c/me/p/" + kOtherHex, 0), located(1, kPrefix + "c/me/p/" + kHex, 0),
                located(2, kPrefix + "c/me/p/" + kOtherHex, 38)};
  auto got = committed_row(row, kFile, kFolder, kPrefix, 4);
  ASSERT_TRUE(got.ok()) << got.error().display();
  CommittedRow want{.public_id = kFile, .version = 4, .parent_public_id = kFolder, .name = "a.bin", .size = 30,
                    .mtime = 77};
  want.streams = row.streams;
  // The store prefix "drv/" is cut off, so the committed names start at "c/".
  want.packs = {"c/me/p/" + kOtherHex, "c/me/p/" + kHex};
  // The fifth value is the position in `packs`: blocks 0 and 2 share pack 0, at offsets 0 and 38,
  // while block 1 sits at offset 0 of pack 1.
  want.blocks = {CommittedBlock{0, 0, row.blocks[0].hash, 10, 0, 0, 38},
                 CommittedBlock{1, 10, row.blocks[1].hash, 10, 1, 0, 38},
                 CommittedBlock{2, 20, row.blocks[2].hash, 10, 0, 38, 38}};
  EXPECT_EQ(*got, want);

  // An empty prefix leaves the keys as they are.
  ManifestRow bare{.id = 6, .parent = 0, .name = "b"};
  bare.blocks = {located(0, "c/me/p/" + kHex, 0)};
  auto unprefixed = committed_row(bare, kFile, kFolder, "", 0);
  ASSERT_TRUE(unprefixed.ok());
  EXPECT_EQ(unprefixed->packs, (std::vector<std::string>{"c/me/p/" + kHex}));
}

TEST(CommittedRowOf, BlocksOutsideThisDrivesCommittedPacksAreRefused) {
  // The quotes inside the name check that the error text escapes them, so the message stays
  // readable as one quoted name.
  const std::string name = "Q3 \"final\".key";
  const std::string quoted_name = "\"Q3 \\\"final\\\".key\"";
  struct Case {
    const char* what;
    std::optional<std::string> okey;  // none: the block has not shipped
    // Used just for the case without a location; where there is a key, the expected text is built
    // from that key in the loop.
    std::string text;
  } cases[] = {
      {"no location", std::nullopt,
       "not publishable yet: block 1 of " + quoted_name + " has not shipped; its bytes are on this Mac only"},
      {"a workspace key", kPrefix + "w/me/p/" + kHex, ""},
      {"under another prefix", "other/c/me/p/" + kHex, ""},
      {"four slashes", kPrefix + "x/c/me/p/" + kHex, ""},
      {"the prefix alone", kPrefix, ""},
      {"no pack name", kPrefix + "c/me/p/" + kHex.substr(1), ""},
  };
  for (const Case& c : cases) {
    ManifestRow row{.id = 5, .parent = 2, .name = name};
    // Block 0 is valid in each case, so the refusal has to come from block 1 and has to name it.
    row.blocks = {located(0, kPrefix + "c/me/p/" + kHex, 0), located(1, "", 0)};
    if (c.okey) {
      row.blocks[1].location->okey = *c.okey;
    } else {
      row.blocks[1].location.reset();
    }
    auto got = committed_row(row, kFile, kFolder, kPrefix, 1);
    ASSERT_FALSE(got.ok()) << c.what;
    ASSERT_TRUE(got.error().is<ManifestError::NotPublishable>()) << c.what;
    // The refused key is quoted in full, prefix included, unlike the shortened names of an
    // accepted row.
    const std::string want = c.okey ? "not publishable yet: block 1 of " + quoted_name + " is located at \"" +
                                          *c.okey + "\", which is not a committed pack of this drive"
                                    : c.text;
    EXPECT_EQ(got.error().display(), want) << c.what;
  }
}

TEST(DeclaredRanges, TouchingAndOverlappingRangesMergePerPack) {
  using Ranges = std::vector<outbox::Range>;
  // Ranges are (offset, length), not (start, end). In "out of order", sorting gives (0,10), (9,3),
  // (20,4); the first two reach 10 and 12 and become (0,12), and 20 lies past that, so it stays
  // apart.
  struct Case {
    const char* what;
    std::vector<std::vector<outbox::Range>> per_pack;  // (offset, sealed length) of each pack's blocks
    std::vector<Ranges> want;
  } cases[] = {
      {"touching, then apart", {{{0, 10}, {10, 5}, {20, 4}}}, {{{0, 15}, {20, 4}}}},
      {"one inside another", {{{0, 10}, {5, 2}}}, {{{0, 10}}}},
      {"out of order", {{{20, 4}, {0, 10}, {9, 3}}}, {{{0, 12}, {20, 4}}}},
      {"equal offsets", {{{4, 2}, {4, 6}}}, {{{4, 6}}}},
      {"two packs", {{{0, 1}}, {{100, 1}, {50, 1}}}, {{{0, 1}}, {{50, 1}, {100, 1}}}},
      {"no blocks", {}, {}},
  };
  for (const Case& c : cases) {
    CommittedRow row;
    for (size_t p = 0; p < c.per_pack.size(); ++p) {
      // The pack's name has no effect on the result; the number of packs sets the number of lists,
      // and blocks refer to them by position.
      row.packs.push_back("c/me/p/" + std::to_string(p));
      for (const auto& [offset, length] : c.per_pack[p]) {
        row.blocks.push_back(CommittedBlock{.pack = static_cast<uint32_t>(p), .offset = offset,
                                            .sealed_len = static_cast<uint32_t>(length)});
      }
    }
    EXPECT_EQ(declared_ranges(row), c.want) << c.what;
  }
}

TEST(DeclaredRanges, APackOfTooManyRangesDeclaresNoneAtAll) {
  CommittedRow row;
  row.packs = {"c/me/p/0", "c/me/p/1"};
  row.blocks.push_back(CommittedBlock{.pack = 0, .offset = 0, .sealed_len = 1});
  // One-byte ranges at offsets 0, 2, 4 and so on leave a one-byte gap between neighbours, so none
  // merge and the count after merging is exactly the limit.
  for (uint64_t i = 0; i < kMaxRangesPerPack; ++i) {
    row.blocks.push_back(CommittedBlock{.pack = 1, .offset = 2 * i, .sealed_len = 1});
  }
  auto at_limit = declared_ranges(row);
  ASSERT_EQ(at_limit.size(), 2u);
  EXPECT_EQ(at_limit[1].size(), kMaxRangesPerPack);

  // The next even offset, again with a gap before it, takes pack 1 to one range over the limit.
  row.blocks.push_back(CommittedBlock{.pack = 1, .offset = 2 * kMaxRangesPerPack, .sealed_len = 1});
  // Pack 0 has a single valid range, yet it is dropped too: the answer is all packs or nothing.
  EXPECT_TRUE(declared_ranges(row).empty());
}

TEST(PublishableLimit, TheLimitsThemselvesArePublishable) {
  const std::string over =
      " packs, and a drive publishes at most 768 MiB in 131072 packs (a 2 TiB file); its bytes stay on this Mac, "
      "unpublished, until it is smaller";
  // Either limit alone is enough to refuse. The size is shown in whole MiB rounded down, so one
  // byte over still reads 768 MiB, and one byte short of 1536 MiB reads 1535.
  struct Case {
    uint64_t sealed_len;
    uint64_t packs;
    std::optional<std::string> text;
  } cases[] = {
      {0, 0, std::nullopt},
      {805306368, 131072, std::nullopt},
      {805306369, 131072, "its manifest is 768 MiB in 131072" + over},
      {805306368, 131073, "its manifest is 768 MiB in 131073" + over},
      {2 * 805306368 - 1, 1, "its manifest is 1535 MiB in 1" + over},
  };
  for (const Case& c : cases) EXPECT_EQ(too_large(c.sealed_len, c.packs), c.text) << c.sealed_len << " " << c.packs;
}

}  // namespace
}  // namespace pelk::manifest
