#include "platform/crypto.h"

#include <gtest/gtest.h>

namespace pelk::platform {
namespace {

TEST(Crypto, LegacyAlgorithmsPassTheirKnownAnswers) { EXPECT_EQ(crypto_self_check(), ""); }

TEST(Crypto, DigestsAndMacsMatchPublishedAnswers) {
  EXPECT_EQ(to_hex(md5(as_bytes("abc"))), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(to_hex(sha256(as_bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231, test case 2.
  EXPECT_EQ(to_hex(hmac_sha256(as_bytes("Jefe"), as_bytes("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Crypto, Rc4IsItsOwnInverse) {
  Bytes key{1, 2, 3, 4, 5};
  Bytes text(100, 'x');
  EXPECT_EQ(rc4(key, rc4(key, text)), text);
}

TEST(Crypto, HexRoundTripsAndRefusesBadDigits) {
  Bytes out;
  ASSERT_TRUE(from_hex("00ffAb", out));
  EXPECT_EQ(out, (Bytes{0x00, 0xff, 0xab}));
  EXPECT_EQ(to_hex(out), "00ffab");
  EXPECT_FALSE(from_hex("abc", out));
  EXPECT_FALSE(from_hex("zz", out));
}

}  // namespace
}  // namespace pelk::platform
