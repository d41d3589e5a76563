/*
 * Checks message signing, key derivation and the preauthentication chain on generated bytes. The
 * signing tests cover both algorithms: some sign and verify in turn, and one compares the MAC with
 * a direct computation over a zeroed copy. Key derivation is held against fixed answers, and the
 * chain test rebuilds single links by hand with SHA-512.
 */
#include "smb/protocol/auth/signing.h"

#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "smb/protocol/auth/testing/auth_expect.h"
#include "smb/protocol/auth/kdf.h"
#include "smb/protocol/auth/preauth.h"

namespace pelk::smb {
namespace {

using testing::failure_text;
using testing::hex;

using platform::Bytes;

// Byte i is (31 * i + 5) mod 256, so the bytes run 5, 36, 67 and so on. Two calls with one size
// give equal messages, and a shorter message is a prefix of a longer one.
Bytes message_of(size_t size) {
  Bytes m(size);
  for (size_t i = 0; i < size; ++i) m[i] = static_cast<uint8_t>(i * 31 + 5);
  return m;
}

constexpr uint8_t kKey[16] = {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
                              0x48, 0x49, 0x4a, 0x4b, 0x4c, 0x4d, 0x4e, 0x4f};

// The flags word is bytes 16 to 19; SMB2_FLAGS_SIGNED is its bit 3.
constexpr size_t kFlagsOffset = 16;

TEST(Signing, AnyChangeOutsideTheSignatureFieldIsCaught) {
  for (bool aes : {true, false}) {
    Bytes signed_message = message_of(200);
    // Byte 16 starts as 0xF5 with bit 3 clear, so this really changes it, to 0xFD. It comes before
    // signing because the flags are covered by the MAC.
    signed_message[kFlagsOffset] |= 0x08;
    ASSERT_TRUE(sign::sign(signed_message, kKey, aes).ok());
    ASSERT_TRUE(sign::verify(signed_message, kKey, aes).ok()) << aes;
    for (size_t i = 0; i < signed_message.size(); ++i) {
      // Flipping a bit here would alter the stored signature, not the signed content; that case
      // follows below.
      if (i >= sign::kSignatureOffset && i < sign::kHeaderSize) continue;
      Bytes changed = signed_message;
      changed[i] ^= 0x01;
      auto r = sign::verify(changed, kKey, aes);
      ASSERT_FALSE(r.ok()) << "byte " << i << (aes ? " cmac" : " hmac");
      EXPECT_EQ(failure_text(r.error()), "signature mismatch");
    }
    for (int bit = 0; bit < 32; ++bit) {
      Bytes changed = signed_message;
      // Bit 11, for example, is mask 0x08 in byte 17.
      changed[kFlagsOffset + bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
      EXPECT_FALSE(sign::verify(changed, kKey, aes).ok()) << "flag bit " << bit;
    }
    Bytes changed = signed_message;
    // Byte 63 is the end of the field, so a comparison that stopped early would miss this change.
    changed[sign::kSignatureOffset + 15] ^= 0x80;
    EXPECT_FALSE(sign::verify(changed, kKey, aes).ok()) << "the signature's last byte";
    Bytes other_key(kKey, kKey + 16);
    other_key[0] ^= 1;
    EXPECT_FALSE(sign::verify(signed_message, std::span<const uint8_t, 16>(other_key.data(), 16), aes).ok());
  }
}

TEST(Signing, TheOldSignatureFieldDoesNotMatter) {
  for (bool aes : {true, false}) {
    Bytes a = message_of(120), b = a;
    // From here `a` and `b` differ in the signature field alone, so equal results after signing
    // mean its old content never entered the MAC.
    std::fill(a.begin() + 48, a.begin() + 64, 0x00);
    std::fill(b.begin() + 48, b.begin() + 64, 0xee);
    ASSERT_TRUE(sign::sign(a, kKey, aes).ok());
    ASSERT_TRUE(sign::sign(b, kKey, aes).ok());
    EXPECT_EQ(a, b);
    // Only the signature field is written.
    Bytes original = message_of(120);
    for (size_t i = 0; i < a.size(); ++i) {
      if (i < 48 || i >= 64) {
        EXPECT_EQ(a[i], original[i]) << i;
      }
    }
    // The two algorithms give different signatures.
    Bytes c = message_of(120);
    // `c` matches `a` outside the signature field, so any difference between them lies in the
    // signature.
    ASSERT_TRUE(sign::sign(c, kKey, !aes).ok());
    EXPECT_NE(a, c);
  }
}

TEST(Signing, AHeaderOfExactlySixtyFourBytesSignsAndShorterFails) {
  for (bool aes : {true, false}) {
    Bytes header = message_of(64);
    ASSERT_TRUE(sign::sign(header, kKey, aes).ok());
    EXPECT_TRUE(sign::verify(header, kKey, aes).ok());

    Bytes short_message = message_of(63);
    // Kept to show that a refused signing leaves the buffer untouched.
    Bytes before = short_message;
    auto s = sign::sign(short_message, kKey, aes);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(failure_text(s.error()), "message too short to sign");
    EXPECT_EQ(short_message, before);
    auto v = sign::verify(short_message, kKey, aes);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(failure_text(v.error()), "message too short to verify");
  }
}

// The signatures match the algorithms computed over a copy with the field zeroed.
TEST(Signing, SignaturesAreTheMacsOfTheZeroedMessage) {
  // The field of `m` stays filled (byte 48 is 0xD5), so a match with the zeroed copy shows that it
  // is ignored.
  Bytes m = message_of(150);
  Bytes zeroed = m;
  std::fill(zeroed.begin() + 48, zeroed.begin() + 64, 0);
  auto cmac = platform::aes128_cmac(kKey, {zeroed});
  EXPECT_EQ(sign::compute_mac_zeroed_signature(m, kKey, true), cmac);
  auto hmac = platform::hmac_sha256(kKey, zeroed);
  std::array<uint8_t, 16> first{};
  std::copy_n(hmac.begin(), 16, first.begin());
  EXPECT_EQ(sign::compute_mac_zeroed_signature(m, kKey, false), first);
}

TEST(Kdf, DerivesTheSigningKeysOfBothDialectFamilies) {
  // Inputs and answers cross-checked with an independent SP800-108 implementation (the impacket
  // check under smb/protocol/auth/peer/ repeats them against it).
  const Bytes session_key = hex("270e1ba896585eeb7af3472d3b4c75a7");
  EXPECT_EQ(platform::to_hex(smb2_kdf(session_key, kSigningLabel30, kSigningContext30).bytes()),
            "4eeaf9e6bc024e1adf4a560f01570deb");
  // The 3.1.1 label takes a 64-byte context, the size of a preauthentication value; here it is
  // simply the bytes 0 to 63.
  Bytes preauth(64);
  for (size_t i = 0; i < preauth.size(); ++i) preauth[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(platform::to_hex(smb2_kdf(session_key, kSigningLabel311, preauth).bytes()), "fa0dcbeacdef1a2ea760aa17d5a0be92");
}

TEST(Preauth, TheChainDependsOnEveryMessageAndItsOrder) {
  const Bytes negotiate = message_of(100), response = message_of(180), empty;
  PreauthIntegrity a, b, swapped;
  EXPECT_EQ(a.value(), PreauthIntegrity::Value{});
  for (auto* chain : {&a, &b}) {
    chain->update(negotiate);
    chain->update(response);
  }
  EXPECT_EQ(a.value(), b.value());
  swapped.update(response);
  swapped.update(negotiate);
  EXPECT_NE(a.value(), swapped.value());
  // Each link is SHA-512 of the previous value followed by the message.
  PreauthIntegrity one;
  one.update(negotiate);
  // These 64 zero bytes are the chain's starting value, which is hashed ahead of the first
  // message.
  Bytes joined(64, 0);
  joined.insert(joined.end(), negotiate.begin(), negotiate.end());
  EXPECT_EQ(one.value(), platform::sha512({joined}));

  auto before = a.value();
  // An empty message still moves the chain on, since the old 64 bytes are hashed again by
  // themselves.
  a.update(empty);
  EXPECT_NE(a.value(), before);
  EXPECT_EQ(a.value(), platform::sha512({before}));
}

}  // namespace
}  // namespace pelk::smb
