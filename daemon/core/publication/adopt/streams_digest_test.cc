// The streams digest: the same streams in any order give one digest, and moving bytes between a
// name and its data, or between two streams, gives another.
#include "daemon/core/publication/adopt/streams_digest.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelk::adopt {
namespace {

using Streams = std::vector<manifest::Stream>;

TEST(StreamsDigest, NamesTheStreamsWhateverOrderTheyComeIn) {
  const Streams sorted{{"a", {1}}, {"b", {2, 3}}, {"\xc3\xa9", {}}};
  const Streams shuffled{{"\xc3\xa9", {}}, {"b", {2, 3}}, {"a", {1}}};
  EXPECT_EQ(streams_digest(sorted), streams_digest(shuffled));

  // Each of these differs from `sorted`, or from each other, only in where the bytes are cut.
  const Streams different[] = {
      {},
      {{"a", {1}}, {"b", {2, 3}}},
      {{"a", {1}}, {"b", {2}}, {"\xc3\xa9", {3}}},
      {{"a", {1, 'b'}}, {"", {2, 3}}, {"\xc3\xa9", {}}},
      {{"ab", {}}},
      {{"a", {'b'}}},
  };
  for (size_t i = 0; i < std::size(different); i++) {
    EXPECT_NE(streams_digest(different[i]), streams_digest(sorted)) << i;
    for (size_t j = i + 1; j < std::size(different); j++) {
      EXPECT_NE(streams_digest(different[i]), streams_digest(different[j])) << i << " " << j;
    }
  }
}

}  // namespace
}  // namespace pelk::adopt
