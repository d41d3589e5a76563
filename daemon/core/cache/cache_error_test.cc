/*
 * Pins the exact wording of CacheError sentences, the out-of-space verdict and the labels that
 * described() adds. Each table row pairs an error with its full text and verdict, so a change of
 * wording in text() has to be made here too.
 */
#include "daemon/core/cache/cache_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace pelk::cache {
namespace {

TEST(CacheErrorTest, TextsAndOutOfSpace) {
  // Only the first and last bytes are set, so the expected "ab00...01" shows that the hex runs
  // from byte 0 to byte 31 and keeps the leading zero of 0x01.
  std::array<uint8_t, 32> h{};
  h[0] = 0xab;
  h[31] = 0x01;
  struct Row {
    CacheError error;
    std::string text;
    bool out_of_space;
  } rows[] = {
      {CacheError(IoError{EIO, "read x: Input/output error"}), "cache io: read x: Input/output error", false},
      {CacheError(IoError{ENOSPC, "write x: No space left on device"}),
       "cache io: write x: No space left on device", true},
      {CacheError(CacheError::Index{CarriedIndexError{nullptr, "database or disk is full", true}}),
       "cache index: database or disk is full", true},
      {CacheError(CacheError::Index{CarriedIndexError{nullptr, "busy", false}}), "cache index: busy", false},
      {CacheError(CacheError::DiskFull{10, 20, 30, 40, true}),
       "no space on this Mac's disk: needs 10 bytes, the volume has 20 free, 30 promised to writes in flight "
       "and 40 it must leave free",
       true},
      {CacheError(CacheError::DiskFull{1, 2, 3, 4, false}),
       "no space on the disk this drive keeps its offline files on: needs 1 bytes, the volume has 2 free, 3 "
       "promised to writes in flight and 4 it must leave free",
       true},
      {CacheError(CacheError::Names{"this store's marker names another drive key"}),
       "refusing to rename or delete block files by name: this store's marker names another drive key. "
       "Nothing was changed",
       false},
      {CacheError(CacheError::Corrupt{h, 7}),
       "integrity: block ab00000000000000000000000000000000000000000000000000000000000001 failed "
       "verification (7 bytes); not served and not cached",
       false},
      {CacheError(CacheError::NoBlock{5, 65536}), "no block covers file 5 offset 65536", false},
      {CacheError(CacheError::Full{1, 2, 3}), "needs 1 bytes, 2 available under the budget, 3 short", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.error.text(), r.text);
    // The row's text is added to the failure message, since the verdict alone would not tell which
    // row failed.
    EXPECT_EQ(r.error.is_out_of_space(), r.out_of_space) << r.text;
  }
}

TEST(CacheErrorTest, DescribedLabelsOutOfSpaceAndOverBudget) {
  // rfind with position 0 can match only at the very start, which makes this a test of the prefix.
  EXPECT_EQ(CacheError(CacheError::DiskFull{1, 2, 3, 4, true}).described().rfind("out of space: no space on", 0), 0u);
  EXPECT_EQ(CacheError(CacheError::Full{1, 2, 3}).described(),
            "over budget: needs 1 bytes, 2 available under the budget, 3 short");
  // EIO is neither a full disk nor a full budget, so the sentence comes back without a label.
  EXPECT_EQ(CacheError(IoError{EIO, "x"}).described(), "cache io: x");
}

}  // namespace
}  // namespace pelk::cache
