/*
 * Checks on plain values, without a store, which listed names become candidates and in what order
 * candidates come out.
 */
#include "daemon/core/durability/snapshot/candidates.h"

#include <gtest/gtest.h>

namespace pelk::snapshot {
namespace {

// Sixteen different bytes from 00 to ff, so the checks of id[0] and id[15] show that the hex was
// decoded whole and in order.
const std::string kHex = "00112233445566778899aabbccddeeff";

TEST(ListedName, ParsesOnlyWellFormedBodyNames) {
  struct Case {
    const char* what;
    std::string name;
    uint64_t size;
    std::optional<uint64_t> generation;
  };
  // The refused names mostly keep the full 53 characters, so that the length test does not hide
  // the rule a row is about; the rows with 31 and 33 hex digits and HEAD are the ones that change
  // the length. The two 16 GiB rows show that the limit itself is still accepted.
  const Case cases[] = {
      {"20 digits", "00000000000000000005-" + kHex, 100, 5},
      {"a plus sign and 19 digits", "+0000000000000000005-" + kHex, 100, 5},
      {"the largest generation", "09223372036854775807-" + kHex, 100, 9223372036854775807ULL},
      {"upper-case hex", "00000000000000000005-" + std::string("00112233445566778899AABBCCDDEEFF"), 100, 5},
      {"16 GiB", "00000000000000000005-" + kHex, 17'179'869'184ULL, 5},
      {"31 hex digits", "00000000000000000005-" + kHex.substr(1), 100, std::nullopt},
      {"33 hex digits", "00000000000000000005-" + kHex + "0", 100, std::nullopt},
      {"a hex digit that is not one", "00000000000000000005-" + kHex.substr(1) + "g", 100, std::nullopt},
      {"generation 0", "00000000000000000000-" + kHex, 100, std::nullopt},
      {"generation 2^63", "09223372036854775808-" + kHex, 100, std::nullopt},
      {"a generation past 64 bits", "99999999999999999999-" + kHex, 100, std::nullopt},
      {"a plus sign inside", "0+000000000000000005-" + kHex, 100, std::nullopt},
      {"a blank for a digit", " 0000000000000000005-" + kHex, 100, std::nullopt},
      {"no hyphen", "00000000000000000005_" + kHex, 100, std::nullopt},
      {"16 GiB + 1", "00000000000000000005-" + kHex, 17'179'869'185ULL, std::nullopt},
      {"HEAD", "HEAD", 100, std::nullopt},
  };
  for (const Case& c : cases) {
    auto parsed = parse_listed_name(c.name, c.size);
    // This has to stop the test on a mismatch, because *c.generation is read below on the strength
    // of parsed alone.
    ASSERT_EQ(parsed.has_value(), c.generation.has_value()) << c.what;
    if (!parsed) continue;
    EXPECT_EQ(parsed->generation, *c.generation) << c.what;
    EXPECT_EQ(parsed->id[0], 0x00) << c.what;
    EXPECT_EQ(parsed->id[15], 0xff) << c.what;
    EXPECT_EQ(parsed->len, c.size) << c.what;
    EXPECT_FALSE(parsed->digest) << c.what;
    EXPECT_FALSE(parsed->at) << c.what;
  }
}

TEST(ListedName, ListingKeepsTheFolderOnlyHighestFirst) {
  const std::string dir = "p/snapshots/ns/";
  // The entries are out of order on purpose. HEAD is no body name, 7 lies in another folder, and 8
  // still has "sub/" in front once the folder is cut off, which makes 57 characters instead of 53.
  std::vector<Entry> listed = {
      {dir + "HEAD", 500},
      {dir + "00000000000000000002-" + kHex, 200},
      {dir + "00000000000000000009-" + kHex, 900},
      {"p/snapshots/other/00000000000000000007-" + kHex, 700},
      {dir + "sub/00000000000000000008-" + kHex, 800},
      {dir + "00000000000000000004-" + kHex, 400},
  };
  std::vector<uint64_t> order;
  for (const Candidate& c : candidates_from_listing(listed, dir)) order.push_back(c.generation);
  EXPECT_EQ(order, (std::vector<uint64_t>{9, 4, 2}));
}

TEST(HeadCandidates, LastEntryFirstWithItsDigestAndTime) {
  // Entry i gets generation i + 1, time 100 + i and length 1000 + i. The last one, i = 2, must
  // therefore come out first as generation 3 with 102 and 1002.
  std::vector<Generation> head(3);
  for (uint64_t i = 0; i < 3; ++i) {
    head[i].generation = i + 1;
    head[i].at = 100 + i;
    head[i].len = 1000 + i;
    head[i].digest.fill(static_cast<uint8_t>(i));
  }
  auto c = candidates_from_head(head);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].generation, 3u);
  EXPECT_EQ(c[0].at, 102u);
  EXPECT_EQ(c[0].len, 1002u);
  EXPECT_EQ(c[0].digest, head[2].digest);
  EXPECT_EQ(c[2].generation, 1u);
}

}  // namespace
}  // namespace pelk::snapshot
