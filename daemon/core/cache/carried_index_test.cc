/*
 * Checks that carry_index keeps the index error and its sentence, and flags disk-full codes.
 */
#include "daemon/core/cache/carried_index.h"

#include <gtest/gtest.h>

namespace pelk::cache {
namespace {

TEST(CarriedIndexTest, TheIndexErrorTravelsAsItIsAndDiskFullIsOutOfSpace) {
  struct Row {
    // 13 | (1 << 8) is 269, an extended code whose low byte is still 13, so it must count as disk
    // full too.
    int code;
    bool out_of_space;
  } rows[] = {{13, true}, {13 | (1 << 8), true}, {5, false}, {10, false}};
  for (const Row& r : rows) {
    index::IndexError e(sql::SqlError{r.code, "database or disk is full"});
    // Passes a copy, so e.display() below still reads an intact error.
    CacheError c = carry_index(e);
    EXPECT_EQ(c.is_out_of_space(), r.out_of_space) << r.code;
    EXPECT_EQ(c.text(), "cache index: " + e.display());
    const auto* carried = c.as<CacheError::Index>();
    ASSERT_NE(carried, nullptr);
    ASSERT_NE(carried->error.error, nullptr);
    EXPECT_TRUE(carried->error.error->is<index::IndexError::Db>());
  }
}

}  // namespace
}  // namespace pelk::cache
