#include "smb/server/dispatch/stitch.h"

#include <gtest/gtest.h>

#include "smb/protocol/header.h"

namespace pelk::smb {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes response(size_t length, bool signed_flag, uint8_t fill) {
  Bytes r(length, fill);
  Smb2Header h;
  h.flags = kFlagServerToRedir | (signed_flag ? kFlagSigned : 0);
  Bytes header;
  (void)h.write(header);
  std::copy(header.begin(), header.end(), r.begin());
  return r;
}

uint32_t le32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(StitchResponses, EachButTheLastIsPaddedToEightAndPointsAtTheNext) {
  const std::vector<Bytes> responses = {response(89, false, 1), response(100, false, 2), response(120, false, 3)};
  const Bytes reply = stitch_responses(responses, [](size_t, std::span<uint8_t>) { FAIL() << "nothing was signed"; });
  ASSERT_EQ(reply.size(), 96u + 104u + 120u);
  EXPECT_EQ(le32(reply, 20), 96u);
  EXPECT_EQ(le32(reply, 96 + 20), 104u);
  EXPECT_EQ(le32(reply, 200 + 20), 0u);
  EXPECT_EQ(Bytes(reply.begin() + 89, reply.begin() + 96), Bytes(7, 0));
  EXPECT_EQ(Bytes(reply.begin() + 196, reply.begin() + 200), Bytes(4, 0));
  EXPECT_EQ(reply[88], 1);
  EXPECT_EQ(reply[195], 2);
  EXPECT_EQ(reply.back(), 3);
}

TEST(StitchResponses, SignedResponsesAreSignedAgainOverTheirPaddedBytesWithTheirFinalNextCommand) {
  const std::vector<Bytes> responses = {response(89, true, 1), response(100, false, 2), response(72, true, 3)};
  std::vector<std::pair<size_t, uint32_t>> signed_seen;
  std::vector<size_t> indexes;
  const Bytes reply = stitch_responses(responses, [&](size_t index, std::span<uint8_t> message) {
    indexes.push_back(index);
    signed_seen.emplace_back(message.size(), le32(Bytes(message.begin(), message.end()), 20));
    message[48] = 0xAB;
  });
  const std::vector<std::pair<size_t, uint32_t>> expected = {{96, 96}, {72, 0}};
  EXPECT_EQ(signed_seen, expected);
  EXPECT_EQ(indexes, (std::vector<size_t>{0, 2}));
  EXPECT_EQ(reply[48], 0xAB);
  EXPECT_EQ(reply[96 + 48], 0);
  EXPECT_EQ(reply[200 + 48], 0xAB);
}

TEST(StitchResponses, ASingleResponseIsNotPadded) {
  const Bytes reply = stitch_responses({response(73, false, 5)}, [](size_t, std::span<uint8_t>) {});
  EXPECT_EQ(reply.size(), 73u);
  EXPECT_EQ(le32(reply, 20), 0u);
}

}  // namespace
}  // namespace pelk::smb
