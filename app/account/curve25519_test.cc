/*
 * Checks that app and daemon agree about a device key in two respects: the recipient name each
 * derives from a public key, and the X25519 agreement with which the app opens a stanza sealed by
 * the daemon's envelope code. Keys are freshly generated and no daemon runs.
 */
#include "app/account/curve25519.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/account/recipient_id.h"
#include "daemon/core/sealing/envelope/envelope.h"

namespace pelk::app::account {
namespace {

TEST(RecipientID, MatchesTheDaemonsNameForTheSameKey) {
  for (int i = 0; i < 4; ++i) {
    auto priv = x25519NewPrivate();
    ASSERT_TRUE(priv);
    const Key32 pub = *x25519PublicOf(*priv);
    const std::string name = recipientID(pub);
    EXPECT_EQ(name, envelope::device_recipient(pub));
    // Four characters of prefix plus 16 hex digits, so a name shows 8 bytes of the hash.
    ASSERT_EQ(name.size(), 20u);
    EXPECT_EQ(name.substr(0, 4), "mac-");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 4), std::string::npos) << name;
  }
  // SHA-256 of the empty input begins e3b0c44298fc1c14.
  EXPECT_EQ(recipientID({}), "mac-e3b0c44298fc1c14");
}

TEST(Agreement, OpensAStanzaTheDaemonSealedToThisKey) {
  auto priv = x25519NewPrivate();
  ASSERT_TRUE(priv);
  const Key32 pub = *x25519PublicOf(*priv);
  const std::string name = recipientID(pub);
  Key32 drive_key{};
  // Runs from 1 to 31 * 7 + 1 = 218 without wrapping, so all 32 bytes differ and a misplaced one
  // would show.
  for (size_t i = 0; i < drive_key.size(); ++i) drive_key[i] = static_cast<uint8_t>(i * 7 + 1);

  envelope::Envelope env("drive-1");
  ASSERT_TRUE(env.add_x25519(name, pub, drive_key).ok());
  auto sender = env.x25519_sender_public(name);
  ASSERT_TRUE(sender);
  auto shared = x25519Agree(*priv, *sender);
  ASSERT_TRUE(shared);
  auto opened = env.open_with_x25519_shared(name, *shared, pub);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, drive_key);
}

}  // namespace
}  // namespace pelk::app::account
