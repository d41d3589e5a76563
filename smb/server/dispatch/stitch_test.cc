/*
 * Checks the joined reply byte by byte: padding, NextCommand links, and which responses are signed
 * again. Responses are a real header followed by one repeated fill byte, so each stretch of the
 * reply can be told apart. The `resign` callbacks record what they are given instead of computing
 * signatures, and one fails the test if it is called at all.
 */
#include "smb/server/dispatch/stitch.h"

#include <gtest/gtest.h>

#include "smb/protocol/header.h"

namespace pelk::smb {
namespace {

using Bytes = std::vector<uint8_t>;

// A response of `length` bytes whose last `payload` of them lie in a piece of their own.
ResponseParts response(size_t length, bool signed_flag, uint8_t fill, size_t payload = 0) {
  // The header overwrites the first 64 bytes, so `fill` shows only after it. `length` must be at
  // least 64, and `payload` at most `length` minus 64, or the head would not hold the whole
  // header.
  Bytes r(length, fill);
  Smb2Header h;
  h.flags = kFlagServerToRedir | (signed_flag ? kFlagSigned : 0);
  Bytes header;
  (void)h.write(header);
  std::copy(header.begin(), header.end(), r.begin());
  ResponseParts parts;
  parts.head.assign(r.begin(), r.end() - static_cast<std::ptrdiff_t>(payload));
  parts.payload.assign(r.end() - static_cast<std::ptrdiff_t>(payload), r.end());
  return parts;
}

std::vector<ResponseParts> responses(std::initializer_list<ResponseParts> list) { return list; }

uint32_t le32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// FAIL returns from this lambda only; the stitching goes on and the test is marked as failed.
const Resign kNoSigning = [](size_t, std::span<uint8_t>, std::span<const uint8_t>, std::span<const uint8_t>) {
  FAIL() << "nothing was signed";
};

TEST(StitchResponses, EachButTheLastIsPaddedToEightAndPointsAtTheNext) {
  // The same reply whether the responses' data lies in their heads or in pieces of its own.
  for (size_t payload : {size_t{0}, size_t{20}}) {
    // 89 is padded to 96 and 100 to 104, so the responses start at 0, 96 and 200; the last keeps
    // its 120 bytes.
    const Bytes reply = stitch_responses(responses({response(89, false, 1, payload), response(100, false, 2, payload),
                                                    response(120, false, 3, payload)}),
                                         kNoSigning)
                            .flatten();
    ASSERT_EQ(reply.size(), 96u + 104u + 120u) << payload;
    // NextCommand is at byte 20 of a header and counts from the start of that header, not of the
    // reply.
    EXPECT_EQ(le32(reply, 20), 96u);
    EXPECT_EQ(le32(reply, 96 + 20), 104u);
    EXPECT_EQ(le32(reply, 200 + 20), 0u);
    // Seven zeros fill 89 to 96; the second response ends at 96 + 100 = 196 and needs four.
    EXPECT_EQ(Bytes(reply.begin() + 89, reply.begin() + 96), Bytes(7, 0));
    EXPECT_EQ(Bytes(reply.begin() + 196, reply.begin() + 200), Bytes(4, 0));
    // Bytes 88 and 195 are the last of their responses' own data, so the padding comes after the
    // payload and not between it and the head.
    EXPECT_EQ(reply[88], 1);
    EXPECT_EQ(reply[195], 2);
    EXPECT_EQ(reply.back(), 3);
  }
}

TEST(StitchResponses, SignedResponsesAreSignedAgainOverTheirPaddedBytesWithTheirFinalNextCommand) {
  std::vector<ResponseParts> list = responses({response(89, true, 1, 20), response(100, false, 2), response(72, true, 3)});
  // With each signature marked current, only a change made by the stitching itself can lead to a
  // new one.
  for (auto& r : list) r.signature_current = true;  // as signed when built
  std::vector<std::pair<size_t, uint32_t>> signed_seen;
  std::vector<size_t> indexes;
  const Bytes reply = stitch_responses(std::move(list), [&](size_t index, std::span<uint8_t> head,
                                                            std::span<const uint8_t> payload,
                                                            std::span<const uint8_t> padding) {
                        indexes.push_back(index);
                        // For the first response this is 69 head bytes, 20 of payload and 7 of
                        // padding, 96 in all. NextCommand is read here to show that it is final by
                        // the time of signing.
                        signed_seen.emplace_back(head.size() + payload.size() + padding.size(),
                                                 le32(Bytes(head.begin(), head.end()), 20));
                        // Byte 48 is where the header's signature begins; the mark shows that a
                        // write through `head` reaches the reply, and in which response.
                        head[48] = 0xAB;
                      }).flatten();
  // The last response is as it was signed: it is not signed a second time.
  const std::vector<std::pair<size_t, uint32_t>> expected = {{96, 96}};
  EXPECT_EQ(signed_seen, expected);
  EXPECT_EQ(indexes, (std::vector<size_t>{0}));
  EXPECT_EQ(reply[48], 0xAB);
  EXPECT_EQ(reply[96 + 48], 0);
  EXPECT_EQ(reply[200 + 48], 0);
}

TEST(StitchResponses, ALastResponseChangedSinceItWasSignedIsSignedAgain) {
  std::vector<ResponseParts> list = responses({response(72, true, 3, 8)});
  // A lone response gets no padding and its NextCommand is already 0, so the stitching finds
  // nothing to change. This flag alone has to bring about the signing.
  list[0].signature_current = false;  // made the final answer of an interim after it was built
  std::vector<size_t> indexes;
  (void)stitch_responses(std::move(list), [&](size_t index, std::span<uint8_t>, std::span<const uint8_t> payload,
                                              std::span<const uint8_t> padding) {
    indexes.push_back(index);
    EXPECT_EQ(payload.size(), 8u);
    EXPECT_TRUE(padding.empty());
  });
  EXPECT_EQ(indexes, (std::vector<size_t>{0}));
}

TEST(StitchResponses, ASingleResponseIsNotPaddedAndKeepsItsDataInItsOwnPiece) {
  // A single response counts as the last, so 73 bytes stay 73 although that is no multiple of 8.
  const WireMessage reply = stitch_responses(responses({response(73, false, 5, 9)}), kNoSigning);
  EXPECT_EQ(reply.size(), 73u);
  // The head and the payload; the empty padding adds no third piece.
  ASSERT_EQ(reply.pieces().size(), 2u);
  EXPECT_EQ(reply.pieces()[1], Bytes(9, 5));
  EXPECT_EQ(le32(reply.flatten(), 20), 0u);
}

}  // namespace
}  // namespace pelk::smb
