/*
 * Tests the envelope text format and the sealing of drive keys in it. The text tests cover
 * refusals, hand-edited input and the rule that parsed text renders to an equal envelope; the
 * stanza tests change one input at a time and expect opening to fail. X25519 recipients are played
 * by key pairs that OpenSSL holds directly, so the agreement is computed apart from the code under
 * test. A fixed envelope at the end pins the format itself.
 */
#include "daemon/core/sealing/envelope/envelope.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <memory>

#include "daemon/core/sealing/cipher/cipher.h"
#include "platform/text.h"

namespace pelk::envelope {
namespace {

// Repeatable keys that differ by seed: seed 1 gives bytes 13 to 44, seed 2 gives 26 to 57. The
// fixed envelope at the end was sealed with keys from this formula, so changing it breaks that
// test.
Key key_of(uint8_t seed) {
  Key k;
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed * 13 + i);
  return k;
}

// Shorter input leaves the remaining bytes zero and longer input is cut at 32, so the copy stays
// inside the key even when the hex is bad.
Key key_from_hex(std::string_view h) {
  platform::Bytes raw;
  EXPECT_TRUE(platform::from_hex(h, raw));
  Key k{};
  std::copy_n(raw.begin(), std::min<size_t>(raw.size(), 32), k.begin());
  return k;
}

// A recipient's X25519 key pair held by OpenSSL, independent of the envelope code.
struct Recipient {
  // The unique_ptr makes a Recipient movable but not copyable; the factories below hand it out by
  // value.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
  Key pub{};

  static Recipient from_private(const Key& priv) {
    Recipient r;
    // Only the private half is given; OpenSSL computes the public one from it.
    r.key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv.data(), priv.size()));
    size_t len = 32;
    EVP_PKEY_get_raw_public_key(r.key.get(), r.pub.data(), &len);
    return r;
  }
  static Recipient fresh() {
    Recipient r;
    r.key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
    size_t len = 32;
    EVP_PKEY_get_raw_public_key(r.key.get(), r.pub.data(), &len);
    return r;
  }
  // The shared secret with a sender's public key, computed with OpenSSL alone.
  Key agree(const Key& sender_public) const {
    // Peer and context are local to the call, so one recipient can agree with several sender keys
    // in turn.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> peer(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, sender_public.data(), 32), EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                     EVP_PKEY_CTX_free);
    Key shared{};
    size_t len = 32;
    EXPECT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
    EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx.get(), peer.get()), 1);
    EXPECT_EQ(EVP_PKEY_derive(ctx.get(), shared.data(), &len), 1);
    return shared;
  }
};

// The recipient's side in order: read the sender key from the head, agree on the shared secret,
// then open. Without a readable sender key there is nothing to agree with, so it fails early with
// the same error.
Result<Key, OpenError> open_as(const Envelope& env, const std::string& name, const Recipient& r) {
  auto sender = env.x25519_sender_public(name);
  if (!sender) return Err(OpenError{});
  return env.open_with_x25519_shared(name, r.agree(*sender), r.pub);
}

TEST(EnvelopeText, EmptyEnvelopeIsOneLine) {
  Envelope env("drive-4711");
  EXPECT_EQ(env.render(), "pelk-envelope-v1 drive-4711\n");
  auto back = Envelope::parse(env.render());
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->drive, "drive-4711");
  EXPECT_TRUE(back->stanzas.empty());
  // Only the second word becomes the drive id.
  EXPECT_EQ(Envelope::parse("pelk-envelope-v1 d7 extra words\n")->drive, "d7") << "further words are ignored";
}

TEST(EnvelopeText, RoundTripsAndToleratesHandEditing) {
  Key drive_key = key_of(1);
  Key secret = key_of(2);
  Recipient mac = Recipient::fresh();
  Envelope env("drive-9");
  ASSERT_TRUE(env.add_secret("device-local", secret, drive_key).ok());
  ASSERT_TRUE(env.add_x25519(device_recipient(mac.pub), mac.pub, drive_key).ok());
  ASSERT_EQ(env.stanzas.size(), 2u);
  // 12 bytes of nonce, 32 of encrypted key and 16 of tag.
  EXPECT_EQ(env.stanzas[0].body.size(), 60u);

  std::string text = env.render();
  auto parsed = Envelope::parse(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->render(), text);

  // The same file as a person might leave it: CRLF line ends, blank lines, upper-case hex and spaces
  // around the body lines.
  std::string edited = "pelk-envelope-v1 drive-9\r\n\r\n";
  for (const auto& s : env.stanzas) {
    std::string body = hex(s.body);
    for (auto& ch : body) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The blank lines go after the body, not between head and body, since parse takes the line
    // right below a head as its body.
    edited += "-> " + s.head + "\r\n  " + body + "\t \r\n \r\n\n";
  }
  auto tolerant = Envelope::parse(edited);
  ASSERT_TRUE(tolerant.ok()) << tolerant.error();
  // Rendering brings back lower-case hex, plain line feeds and no blank lines, so the edited text
  // returns to the original bytes.
  EXPECT_EQ(tolerant->render(), text);
  // Opening proves more than equal text: the drive id and heads came through the carriage returns
  // unchanged, or the associated data would no longer match.
  EXPECT_EQ(tolerant->open_with_secret(secret).value(), drive_key);
  EXPECT_EQ(open_as(*tolerant, device_recipient(mac.pub), mac).value(), drive_key);
}

TEST(EnvelopeText, RefusalsNameWhatIsWrong) {
  struct Case {
    std::string text;
    std::string refusal;
  };
  // The long first line is quoted up to 32 characters, and the tab and quotes are escaped. The hex
  // cases cover an odd digit count, a sign, a space between digits and a character outside ASCII.
  const std::vector<Case> cases = {
      {"", "this is not a pelkOS key envelope: it starts \"\", expected pelk-envelope-v1"},
      {"pelk-envelope-v2 d\n", "this is not a pelkOS key envelope: it starts \"pelk-envelope-v2 d\", expected pelk-envelope-v1"},
      {"pelk-envelope-version-one-and-a-lot-more-text here\n",
       "this is not a pelkOS key envelope: it starts \"pelk-envelope-version-one-and-a-\", expected pelk-envelope-v1"},
      {"pelk\t\"envelope\"\n", "this is not a pelkOS key envelope: it starts \"pelk\\t\\\"envelope\\\"\", expected pelk-envelope-v1"},
      {"pelk-envelope-v1\n-> secret a\n", "a key envelope's first line must name its drive"},
      {"pelk-envelope-v1 d\n->secret a\n00\n", "expected a `-> ` recipient line, found \"->secret a\""},
      {"pelk-envelope-v1 d\nx\n", "expected a `-> ` recipient line, found \"x\""},
      {"pelk-envelope-v1 d\n-> secret a\nabc\n", "the body under `-> secret a` is not hex"},
      {"pelk-envelope-v1 d\n-> secret a\n+f00\n", "the body under `-> secret a` is not hex"},
      {"pelk-envelope-v1 d\n-> secret a\nab cd\n", "the body under `-> secret a` is not hex"},
      {"pelk-envelope-v1 d\n-> secret a\n\xC3\xA9" "0\n", "the body under `-> secret a` is not hex"},
  };
  for (const auto& c : cases) {
    auto r = Envelope::parse(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.refusal) << c.text;
  }
  // Parsing accepts this, but such a stanza cannot open, as its body is not 60 bytes long.
  auto bare_head = Envelope::parse("pelk-envelope-v1 d\n-> secret a\n");
  ASSERT_TRUE(bare_head.ok()) << "a missing body line is an empty body";
  EXPECT_TRUE(bare_head->stanzas[0].body.empty());
}

// The drive id and heads are signed into every stanza, so whatever parsing accepts must render to
// a text that parses the same; a carriage return that rendering would drop is refused instead.
TEST(EnvelopeText, WhatParsesIsWhatARewriteWrites) {
  Key drive_key = key_of(1);
  Key secret = key_of(2);
  Envelope made("d");
  ASSERT_TRUE(made.add_secret("device-local", secret, drive_key).ok());
  // The texts below reuse this body, so those marked as opening must name drive "d" and the head
  // "secret device-local" exactly as they were sealed.
  const std::string body = hex(made.stanzas[0].body);
  struct Case {
    std::string text;
    std::string refusal;  // empty: accepted, and must come back the same
    bool opens = false;   // accepted with the sealed stanza, which must open before and after
  };
  // What counts is where the carriage return stands. At the end of the drive line or a head it is
  // refused when one is left after splitting; around a body it is trimmed as white space; alone on
  // the last line it makes a blank line; inside a head, as in "a\rb", it is kept.
  const std::vector<Case> cases = {
      {"pelk-envelope-v1 d\r\n-> secret device-local\r", "expected a `-> ` recipient line, found \"-> secret device-local\\r\""},
      {"pelk-envelope-v1 d\n-> secret device-local\r\r\n" + body + "\n",
       "expected a `-> ` recipient line, found \"-> secret device-local\\r\""},
      {"pelk-envelope-v1 d\r", "a key envelope's first line must name its drive"},
      {"pelk-envelope-v1 d\r\r\n-> secret device-local\n" + body + "\n",
       "a key envelope's first line must name its drive"},
      {"pelk-envelope-v1 d\r\n-> secret device-local\r\n" + body + "\r", "", true},
      {"pelk-envelope-v1 d\n-> secret device-local\n" + body + "\r\n\r", "", true},
      {"pelk-envelope-v1 d\n-> secret a\rb\n00\n", ""},
      {"pelk-envelope-v1 d\n-> \n", ""},
  };
  for (const auto& c : cases) {
    auto read = Envelope::parse(c.text);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(read.ok()) << platform::quoted(c.text);
      EXPECT_EQ(read.error(), c.refusal) << platform::quoted(c.text);
      continue;
    }
    ASSERT_TRUE(read.ok()) << platform::quoted(c.text) << ": " << read.error();
    // The second parse reads what render wrote, so a byte lost in writing shows up as a difference
    // in drive, head or body.
    auto again = Envelope::parse(read->render());
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->drive, read->drive) << platform::quoted(c.text);
    ASSERT_EQ(again->stanzas.size(), read->stanzas.size()) << platform::quoted(c.text);
    for (size_t i = 0; i < read->stanzas.size(); ++i) {
      EXPECT_EQ(again->stanzas[i].head, read->stanzas[i].head) << platform::quoted(c.text);
      EXPECT_EQ(again->stanzas[i].body, read->stanzas[i].body) << platform::quoted(c.text);
    }
    // The other accepted cases hold a one-byte or empty body and are compared as text alone.
    if (c.opens) {
      EXPECT_EQ(read->open_with_secret(secret).value(), drive_key) << platform::quoted(c.text);
      EXPECT_EQ(again->open_with_secret(secret).value(), drive_key) << platform::quoted(c.text);
    }
  }
}

TEST(Stanzas, HeadWords) {
  struct Case {
    std::string head, kind, recipient, arg;
  };
  // The last case has two spaces in a row: the empty text between them counts as a word, so "ab"
  // is the third.
  for (const auto& c : std::vector<Case>{{"x25519 mac-1 ab12", "x25519", "mac-1", "ab12"},
                                         {"secret device-local", "secret", "device-local", ""},
                                         {"", "", "", ""},
                                         {"x25519  ab", "x25519", "", "ab"}}) {
    Stanza s{c.head, {}};
    EXPECT_EQ(s.kind(), c.kind) << c.head;
    EXPECT_EQ(s.recipient(), c.recipient) << c.head;
    EXPECT_EQ(s.arg(), c.arg) << c.head;
  }
}

TEST(Stanzas, OpenOnlyUnderTheirOwnDriveHeadAndBody) {
  Key drive_key = key_of(3);
  Key secret = key_of(4);
  Recipient mac = Recipient::fresh();
  Envelope env("drive-a");
  ASSERT_TRUE(env.add_secret("device-local", secret, drive_key).ok());
  ASSERT_TRUE(env.add_x25519("mac-1", mac.pub, drive_key).ok());
  ASSERT_TRUE(env.open_with_secret(secret).ok());
  ASSERT_TRUE(open_as(env, "mac-1", mac).ok());

  // The stanzas are copied unchanged; only the drive id around them differs, and that is enough to
  // alter the associated data.
  Envelope moved("drive-b");
  moved.stanzas = env.stanzas;
  EXPECT_FALSE(moved.open_with_secret(secret).ok());
  EXPECT_FALSE(open_as(moved, "mac-1", mac).ok());

  // Differs from the sealed id by letter case alone: the id counts byte for byte.
  Envelope drive_edited("drive-A");
  drive_edited.stanzas = env.stanzas;
  EXPECT_FALSE(drive_edited.open_with_secret(secret).ok());

  // Index 0 is the secret stanza and index 1 the x25519 one, in the order they were added.
  for (size_t which = 0; which < 2; ++which) {
    Envelope head_edited = env;
    // On the secret stanza this alters the recipient, which open_with_secret does not look at, so
    // the refusal comes from the associated data. On the x25519 stanza it lengthens the sender key
    // to 65 hex digits, which no longer reads as a key.
    head_edited.stanzas[which].head += "x";
    Envelope body_edited = env;
    // Byte 20 lies within the encrypted key, which covers bytes 12 to 43; a single flipped bit
    // must fail the tag check.
    body_edited.stanzas[which].body[20] ^= 0x04;
    for (const auto* e : {&head_edited, &body_edited}) {
      if (which == 0) {
        EXPECT_FALSE(e->open_with_secret(secret).ok());
        EXPECT_TRUE(open_as(*e, "mac-1", mac).ok()) << "the other stanza still opens";
      } else {
        // The added letter went to the end of the head, not to the name, so there is no recipient
        // "mac-1x" in either copy.
        EXPECT_FALSE(open_as(*e, "mac-1x", mac).ok());
        EXPECT_FALSE(open_as(*e, "mac-1", mac).ok());
        EXPECT_TRUE(e->open_with_secret(secret).ok()) << "the other stanza still opens";
      }
    }
  }
}

TEST(Stanzas, SecretStanzasOpenWhateverTheirRecipient) {
  Key drive_key = key_of(5);
  Envelope env("d");
  ASSERT_TRUE(env.add_secret("recovery-7", key_of(6), drive_key).ok());
  ASSERT_TRUE(env.add_secret("device-local", key_of(7), drive_key).ok());
  // Each secret finds its own stanza, whatever the position; the first one fails for key_of(7) and
  // the search continues.
  EXPECT_EQ(env.open_with_secret(key_of(6)).value(), drive_key);
  EXPECT_EQ(env.open_with_secret(key_of(7)).value(), drive_key);
  auto wrong = env.open_with_secret(key_of(8));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().text(), "no stanza in this envelope opened with that secret");
  EXPECT_EQ(wrong.error().debug(), "OpenError");

  Envelope again = env;
  ASSERT_TRUE(again.add_secret("device-local", key_of(7), drive_key).ok());
  // Stanzas 1 and 2 share head, secret and drive key, so the nonce is the one input that can make
  // their bodies differ.
  EXPECT_NE(again.stanzas[2].body, env.stanzas[1].body) << "every seal draws a fresh nonce";
}

TEST(Stanzas, X25519AddsRefuseBadNamesAndKeysAndChangeNothing) {
  Key drive_key = key_of(9);
  Envelope env("d");
  Recipient mac = Recipient::fresh();
  struct Case {
    std::string name;
    Key pub;
    std::string text;
  };
  // The names fail for being empty or for holding a space, a tab or a white space character
  // outside ASCII. The last case has a usable name, so it gets past check_id and is refused at the
  // key agreement.
  const std::vector<Case> cases = {
      {"", mac.pub, "\"\" is not a usable recipient name"},
      {"mac one", mac.pub, "\"mac one\" is not a usable recipient name"},
      {"mac\tone", mac.pub, "\"mac\\tone\" is not a usable recipient name"},
      {"mac\xE2\x80\x83one", mac.pub, "\"mac\xE2\x80\x83one\" is not a usable recipient name"},
      {"mac-zero", Key{}, "X25519 agreement refused this recipient's public key"},
  };
  for (const auto& c : cases) {
    auto r = env.add_x25519(c.name, c.pub, drive_key);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().text, c.text);
    EXPECT_EQ(r.error().code, 0) << "kind other";
    // Checked after each case, so a stanza left behind by one failure is noticed at once.
    EXPECT_TRUE(env.stanzas.empty());
  }
  EXPECT_FALSE(env.add_secret("two words", key_of(1), drive_key).ok());
  EXPECT_TRUE(env.stanzas.empty());
  // Letters outside ASCII are allowed; only white space is ruled out.
  EXPECT_TRUE(check_id("recovery-\xC3\xA9t\xC3\xA9").ok());
}

TEST(Stanzas, SharedSecretComputedApartOpensAndOnlyTheFirstStanzaOfARecipientCounts) {
  Key drive_key = key_of(10);
  Recipient mac = Recipient::fresh();
  Envelope env("d");
  // The grants go through Cipher, which was given the drive key, and the stanzas must still open
  // with the envelope's own methods.
  cipher::Cipher c(drive_key);
  ASSERT_TRUE(c.grant_x25519(env, "mac-7", mac.pub).ok());
  ASSERT_TRUE(c.grant_x25519(env, "mac-7", mac.pub).ok());
  ASSERT_EQ(env.stanzas.size(), 2u);
  // Name and recipient key are the same in both, so the heads can differ only in the ephemeral
  // public key.
  EXPECT_NE(env.stanzas[0].head, env.stanzas[1].head) << "each stanza carries its own ephemeral key";

  auto sender = env.x25519_sender_public("mac-7");
  ASSERT_TRUE(sender.has_value());
  EXPECT_EQ(env.stanzas[0].arg(), hex(*sender));
  EXPECT_EQ(env.open_with_x25519_shared("mac-7", mac.agree(*sender), mac.pub).value(), drive_key);
  // One input is wrong in each of these checks. The recipient's public key matters even when the
  // shared secret is right, because it is part of the wrap key's material.
  EXPECT_FALSE(env.open_with_x25519_shared("mac-7", key_of(1), mac.pub).ok()) << "wrong shared secret";
  EXPECT_FALSE(env.open_with_x25519_shared("mac-7", mac.agree(*sender), key_of(2)).ok()) << "wrong recipient key";
  EXPECT_FALSE(env.open_with_x25519_shared("mac-8", mac.agree(*sender), mac.pub).ok()) << "no such recipient";
  EXPECT_FALSE(env.x25519_sender_public("mac-8").has_value());

  // A damaged first stanza hides the second one of the same recipient.
  env.stanzas[0].head = "x25519 mac-7 " + std::string(64, 'g');
  // The argument still has 64 characters, but "g" is no hex digit, so the sender key cannot be
  // read.
  EXPECT_FALSE(env.x25519_sender_public("mac-7").has_value());
  // arg() returns its own string, so the value outlives the temporary envelope it was read from.
  auto second_sender = Envelope::parse(env.render())->stanzas[1].arg();
  // This shared secret is the right one for the second stanza, which is intact; the call still
  // fails because the search stops at the first match.
  EXPECT_FALSE(env.open_with_x25519_shared("mac-7", mac.agree(key_from_hex(second_sender)), mac.pub).ok());
}

TEST(Recipients, DeviceNamesAndHex) {
  Key pub;
  for (size_t i = 0; i < 32; ++i) pub[i] = static_cast<uint8_t>(i);
  // A fixed answer for the key bytes 0 to 31: device names are stored in heads, so a change in how
  // they are derived would orphan existing stanzas.
  EXPECT_EQ(device_recipient(pub), "mac-630dcd2966c43366");
  EXPECT_TRUE(check_id(device_recipient(pub)).ok());
  const uint8_t some[] = {0x00, 0xab, 0x0f, 0xf0};
  // Each byte keeps its leading zero: 0x00 becomes "00" and 0x0f becomes "0f".
  EXPECT_EQ(hex(some), "00ab0ff0");
  auto a = new_recovery_key();
  auto b = new_recovery_key();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(*a, *b);
}

// An envelope written once by this code and then held fixed: its wrap keys and associated data are
// part of the format. The Mac's key pair is the X25519 example key pair of RFC 7748.
TEST(Recipients, FixedEnvelopeStillOpens) {
  // Tests that seal and open with the same build would still pass if both sides changed together.
  // This text does not move with the code, so a change to the wrap key contexts, the order of the
  // key material or the associated data fails here.
  const std::string text =
      "pelk-envelope-v1 drive-known-answer\n"
      "-> x25519 mac-300c9c9603b92a4b 7944933fa9aecc48654af645fa2de1fca3c8de5f466f82c3f8eecac837087025\n"
      "f45a60f35def15190bb477a0fea4fb3cd75b2125dee8de3d2502662336d85ab60559b744cd191a869a8b0a1974cacad5148bb2c0316408c6526941bf\n"
      "-> secret device-local\n"
      "ad09d558643acaab3bee8378d83c6619b128fb8a47171462849bc54a86197a7807dfe325782b274326389f26919cb96a8f4a553a7effe8c4803603c4\n";
  // These are the drive key and device secret that the text above was sealed with.
  Key drive_key = key_of(11);
  Key secret = key_of(12);
  Recipient mac = Recipient::from_private(key_from_hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"));
  // Confirms the key pair first, so that a failure further down points to the envelope and not to
  // the recipient.
  ASSERT_EQ(device_recipient(mac.pub), "mac-300c9c9603b92a4b");
  auto env = Envelope::parse(text);
  ASSERT_TRUE(env.ok()) << env.error();
  EXPECT_EQ(open_as(*env, device_recipient(mac.pub), mac).value(), drive_key);
  EXPECT_EQ(env->open_with_secret(secret).value(), drive_key);
}

}  // namespace
}  // namespace pelk::envelope
