/*
 * Checks which SMB2 dialect is found in SMB1 NEGOTIATE frames, whole and damaged, and then the
 * bytes of the answering body. The frames start as well-formed ones from a shared builder and are
 * damaged a byte or two at a time.
 */
#include "smb/server/dispatch/smb1_negotiate.h"

#include <gtest/gtest.h>

#include "smb/protocol/header.h"
#include "smb/server/dispatch/testing/raw_requests.h"

namespace pelk::smb {
namespace {


struct Offer {
  const char* what;
  Bytes frame;
  std::optional<Dialect> chosen;
};

TEST(Smb1OfferedDialect, TheWildcardWinsThen202ThenNothing) {
  using V = std::vector<std::string_view>;
  auto frame = [](V names) { return testing::smb1_negotiate(names); };
  Bytes unterminated = frame({"NT LM 0.12", "SMB 2.002"});
  // Takes off the last name's NUL but leaves ByteCount as it was, so the end of the frame bounds
  // the scan.
  unterminated.pop_back();
  Bytes no_byte_count = frame({"SMB 2.???"});
  no_byte_count[33] = 0;
  no_byte_count[34] = 0;
  Bytes count_short_of_the_second = frame({"NT LM 0.12", "SMB 2.002"});
  // The first entry takes 12 bytes: the 0x02, ten characters and the NUL. The count therefore ends
  // exactly where the SMB2 entry begins.
  count_short_of_the_second[33] = 12;
  Bytes not_negotiate = frame({"SMB 2.???"});
  not_negotiate[4] = 0x73;

  const Offer cases[] = {
      {"wildcard alone", frame({"SMB 2.???"}), Dialect::Smb2Wildcard},
      {"2.002 alone", frame({"NT LM 0.12", "SMB 2.002"}), Dialect::Smb202},
      {"both, 2.002 first", frame({"SMB 2.002", "SMB 2.???"}), Dialect::Smb2Wildcard},
      {"SMB1 only", frame({"PC NETWORK PROGRAM 1.0", "NT LM 0.12"}), std::nullopt},
      {"a name one byte longer", frame({"SMB 2.0022"}), std::nullopt},
      {"last entry without its NUL", unterminated, std::nullopt},
      {"ByteCount 0", no_byte_count, std::nullopt},
      {"ByteCount ends before the SMB2 name", count_short_of_the_second, std::nullopt},
      {"another SMB1 command", not_negotiate, std::nullopt},
      {"shorter than an SMB1 header", Bytes{0xFF, 'S', 'M', 'B', 0x72}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(smb1_offered_dialect(c.frame), c.chosen) << c.what;
}

TEST(MultiProtocolBody, AnswersTheChosenDialectWithTheServersSizesAndNoCapabilities) {
  // The read and write sizes differ, so swapped fields would show.
  MultiProtocolOffer offer{.dialect = Dialect::Smb202, .max_read = 65536, .max_write = 131072};
  offer.server_guid.fill(7);
  auto body = multi_protocol_body(offer);
  ASSERT_TRUE(body.ok());
  const Bytes& b = *body;
  // The checks below index into the 64 fixed bytes, so a shorter body must stop the test here.
  ASSERT_GE(b.size(), 64u);
  auto u16 = [&](size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  EXPECT_EQ(u16(0), 65);
  EXPECT_EQ(u16(2), 0x0001);
  EXPECT_EQ(u16(4), 0x0202);
  EXPECT_EQ(u16(6), 0);  // no negotiate contexts
  EXPECT_EQ(b[8], 7);
  EXPECT_EQ(u32(24), 0u);
  EXPECT_EQ(u32(28), 65536u);
  // The transact size at 28 and the read size at 32 both come from `max_read`.
  EXPECT_EQ(u32(32), 65536u);
  EXPECT_EQ(u32(36), 131072u);
  // The token's offset counts from the start of the SMB2 header, which this body does not include:
  // 64 header bytes and 64 fixed body bytes.
  EXPECT_EQ(u16(56), 128);
  EXPECT_EQ(size_t(u16(58)), b.size() - 64);
}

}  // namespace
}  // namespace pelk::smb
