/*
 * Checks the key agreement, signatures and base64 encoding against fixed answers, and checks that
 * unusable keys are refused. Hex literals are decoded to vectors, passed through the functions,
 * and the fixed-size results are copied back to vectors for comparison. Optionals are mostly
 * asserted before they are read, so a missing result ends the test with a message.
 */
#include "platform/curve25519.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelk::platform {
namespace {

// Reads two digits at a time. An empty text gives no bytes, which the first Ed25519 case relies on
// for its empty message.
std::vector<uint8_t> fromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}
// Copies a fixed-size key or signature into a vector, so both sides of a comparison have the same
// type.
template <class C>
std::vector<uint8_t> bytes(const C& c) { return {c.begin(), c.end()}; }

TEST(X25519, Rfc7748KnownAnswers) {
  const auto alice = fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const auto bob = fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  const auto alice_public = x25519PublicOf(alice);
  const auto bob_public = x25519PublicOf(bob);
  ASSERT_TRUE(alice_public && bob_public);
  EXPECT_EQ(bytes(*alice_public), fromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
  EXPECT_EQ(bytes(*bob_public), fromHex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"));
  const auto shared = fromHex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
  // Each side combines its own private key with the other's public one, and both must reach the
  // same secret.
  EXPECT_EQ(bytes(*x25519Agree(alice, *bob_public)), shared);
  EXPECT_EQ(bytes(*x25519Agree(bob, *alice_public)), shared);
}

TEST(X25519, UnusableKeysAnswerNothing) {
  // One byte either side of the required 32, so that neither padding a short key nor cutting a
  // long one would pass.
  const std::vector<uint8_t> short_key(31, 1), long_key(33, 1);
  EXPECT_FALSE(x25519PublicOf(short_key));
  EXPECT_FALSE(x25519PublicOf(long_key));
  auto priv = x25519NewPrivate();
  ASSERT_TRUE(priv);
  EXPECT_FALSE(x25519Agree(*priv, short_key));
  // A peer key of small order would agree on all zeros: refused.
  const std::vector<uint8_t> zero(32, 0);
  EXPECT_FALSE(x25519Agree(*priv, zero));
}

TEST(Ed25519, Rfc8032KnownAnswers) {
  struct Case {
    std::string secret, public_key, message, signature;
  };
  const Case cases[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2"
       "4655141438e7a100b"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302ae"
       "eb00d291612bb0c00"},
  };
  for (const auto& c : cases) {
    const auto secret = fromHex(c.secret);
    // The table holds messages in hex: "72" stands for the single byte 0x72, not for two
    // characters.
    const auto message_bytes = fromHex(c.message);
    const std::string message(message_bytes.begin(), message_bytes.end());
    ASSERT_TRUE(ed25519PublicOf(secret));
    EXPECT_EQ(bytes(*ed25519PublicOf(secret)), fromHex(c.public_key));
    const auto sig = ed25519Sign(secret, message);
    ASSERT_TRUE(sig);
    EXPECT_EQ(bytes(*sig), fromHex(c.signature));
    EXPECT_TRUE(ed25519Verify(fromHex(c.public_key), message, *sig));
    // One added character must make the same signature fail, which shows that the message is
    // really checked.
    EXPECT_FALSE(ed25519Verify(fromHex(c.public_key), message + "x", *sig));
  }
  EXPECT_FALSE(ed25519Sign(std::vector<uint8_t>(31, 1), "x"));
}

TEST(Base64, PadsToWholeQuads) {
  // Lengths 0 to 4 cover no output, two, one and no padding signs, and the start of a second
  // group.
  const std::string cases[][2] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
  for (const auto& c : cases) {
    std::vector<uint8_t> in(c[0].begin(), c[0].end());
    EXPECT_EQ(base64(in), c[1]);
  }
  // A 32-byte key needs 11 groups of three, rounded up, so its text has 44 characters.
  EXPECT_EQ(base64(std::vector<uint8_t>(32, 0xFF)).size(), 44u);
}

}  // namespace
}  // namespace pelk::platform
