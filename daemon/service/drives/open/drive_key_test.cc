/*
 * Runs drive_key and opening_id on temporary drive roots and checks the result, the files left
 * behind and the log lines. SealedRoot gets its envelope by opening a root that holds a bare key,
 * so its tests begin with a single device-local stanza. What is handed down then decides the path:
 * no entry stops the open, an entry without a matching stanza goes through the device secret and
 * adds one, and an agreed secret opens that stanza directly.
 */
#include "daemon/service/drives/open/drive_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "daemon/core/sealing/envelope/device_secret.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "platform/files.h"
#include "platform/text.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"
#include "testing/x25519_pair.h"

namespace pelk::service {
namespace {

// 26 characters that valid_drive_id accepts, which opening_id requires before it takes an id from
// an envelope.
const std::string kId = "01hq3v8k2m5n7p9r4s6t8w0xyz";

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// filled(0x07) has the same bytes as the 32-character '\x07' string in the first test, which is
// how that test knows the key it expects back.
cipher::Key filled(uint8_t b) {
  cipher::Key k{};
  k.fill(b);
  return k;
}

std::string bytes_of(const cipher::Key& k) { return std::string(k.begin(), k.end()); }

// ASSERT macros cannot be used in a function that returns a value, so a parse failure is recorded
// with EXPECT and an envelope for no drive is returned in its place.
envelope::Envelope read_envelope(const testing::TempDir& dir) {
  auto parsed = envelope::Envelope::parse(*platform::read_file(dir.join("key.envelope")));
  EXPECT_TRUE(parsed.ok());
  return parsed.ok() ? *parsed : envelope::Envelope("");
}

// A drive root whose bare key has been sealed into an envelope by a first open.
class SealedRoot : public ::testing::Test {
 protected:
  // The members declared further down are built before this body runs. `keys` is still empty here,
  // which does not matter: without an envelope drive_key does not consult it.
  SealedRoot() {
    dir.write("key", bytes_of(drive));
    testing::StderrCapture quiet;
    EXPECT_TRUE(drive_key(dir.path(), kId, "Photos", keys).ok());
  }
  // Replaces the entry for kId, so a test can call it again to change what the app handed down.
  // The recipient is a parameter so that a test can use a name other than this Mac's own.
  void hand_down(const std::string& recipient, const cipher::Key& shared) {
    keys.locked().keys[kId] = handover::DeviceKey::of(recipient, mac.public_key(), shared);
  }
  // What the app works out once the stanza sealed to this Mac exists.
  cipher::Key agreed() const { return mac.agree(*read_envelope(dir).x25519_sender_public(recipient())); }
  std::string recipient() const { return envelope::device_recipient(mac.public_key()); }
  // The text drive_key wraps around an inner failure, compared whole by the tests. A change to the
  // wording there has to be made here too.
  std::string no_other_copy(const std::string& inner) const {
    return "Photos: this drive's key envelope at " + dir.join("key.envelope") + " did not open (" + inner +
           "), and there is no other copy of its key on this Mac. The drive's blocks are intact and unchanged; open "
           "it with its recovery key, or from a Mac that still holds a sealed copy";
  }

  testing::TempDir dir;
  cipher::Key drive = filled(0x07);
  testing::X25519Pair mac;
  handover::DeviceKeys keys;
};

TEST(DriveKey, ABareKeyIsSealedAndRemovedAndOnlyAWhole32ByteKeyOpens) {
  struct Case {
    std::string name;
    std::optional<std::string> key;
    std::string error;  // empty: opens
  };
  // One byte either side of 32 shows that the length must match exactly, and the last case has
  // neither a key nor an envelope.
  for (const Case& c : std::vector<Case>{{"32", std::string(32, '\x07'), ""},
                                         {"31", std::string(31, '\x07'), "/key is 31 bytes, expected 32"},
                                         {"33", std::string(33, '\x07'), "/key is 33 bytes, expected 32"},
                                         {"neither", std::nullopt, "cannot read this drive's key at "}}) {
    testing::TempDir dir;
    if (c.key) dir.write("key", *c.key);
    testing::StderrCapture err;
    handover::DeviceKeys keys;
    auto got = drive_key(dir.path(), kId, "Photos", keys);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_NE(got.error().find(c.error), std::string::npos) << c.name << ": " << got.error();
      // read_key does not know the label, and drive_key passes its error on unchanged.
      EXPECT_EQ(got.error().find("Photos"), std::string::npos) << c.name << ": no label on a bare key's failure";
      // A key that was refused must not be sealed: read_key fails before migrate_key is called.
      EXPECT_FALSE(exists(dir.join("key.envelope"))) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->key, filled(0x07));
    EXPECT_FALSE(got->note);
    envelope::Envelope sealed = read_envelope(dir);
    EXPECT_EQ(sealed.drive, kId);
    ASSERT_EQ(sealed.stanzas.size(), 1u);
    // The first sealing is to the device secret kept in key.secret, not to a Keychain key; that
    // stanza is what later upgrades open.
    EXPECT_EQ(sealed.stanzas[0].head, "secret device-local");
    EXPECT_TRUE(exists(dir.join("key.secret")));
    EXPECT_FALSE(exists(dir.join("key")));
    EXPECT_EQ(err.count("pelkos-daemon: Photos: sealed this drive's key into " + dir.join("key.envelope") +
                        " and removed the bare key at " + dir.join("key") + " (t:sec02)"),
              1u);
  }
}

TEST_F(SealedRoot, WithoutAHandedDownKeyTheEnvelopeDoesNotOpen) {
  // key.secret is in the root, yet the open fails: open_envelope returns for want of an entry
  // before it would reach the device secret.
  auto got = drive_key(dir.path(), kId, "Photos", keys);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(),
            no_other_copy("Photos: this drive's key is sealed, and this Mac has not handed down the means to open its "
                          "own copy. A drive opens from a stanza sealed to this Mac's Keychain key, which arrives when "
                          "the app signs in; nothing on disk opens it without that (t:sec04). Open the app and sign "
                          "in, or open the drive with its recovery key"));
}

TEST_F(SealedRoot, TheFirstHandedDownOpenSealsToThisMacAndLaterOpensUseThatStanza) {
  hand_down(recipient(), filled(0));  // no stanza of this Mac exists yet, so nothing agrees with it
  dir.write("key", bytes_of(drive));  // a removal that a power cut undid
  {
    testing::StderrCapture err;
    auto got = drive_key(dir.path(), kId, "Photos", keys);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->key, drive);
    EXPECT_FALSE(got->note);
    EXPECT_EQ(err.count("Photos: sealed this drive's key to this Mac's Keychain key as recipient " + recipient() +
                        " (t:sec04)"),
              1u);
    // The bare key written above goes through remove_bare, since this time the envelope gave the
    // key.
    EXPECT_EQ(err.count("Photos: removed the bare drive key at " + dir.join("key") +
                        "; its envelope was already in place"),
              1u);
    EXPECT_FALSE(exists(dir.join("key")));
  }
  envelope::Envelope upgraded = read_envelope(dir);
  // The upgrade adds to the envelope: the device-local stanza stays first and this Mac's own comes
  // second.
  ASSERT_EQ(upgraded.stanzas.size(), 2u);
  EXPECT_EQ(upgraded.stanzas[0].head, "secret device-local");

  // From now on the stanza opens it: the device secret is no longer needed.
  hand_down(recipient(), agreed());
  // With the secret gone, a fall back to open_local would fail, so a successful open shows that
  // the new stanza did the work.
  ASSERT_EQ(::unlink(dir.join("key.secret").c_str()), 0);
  testing::StderrCapture err;
  auto later = drive_key(dir.path(), kId, "Photos", keys);
  ASSERT_TRUE(later.ok()) << later.error();
  EXPECT_EQ(later->key, drive);
  // A stanza that opens leaves nothing to upgrade, so the sealing line is not logged a second
  // time.
  EXPECT_EQ(err.count("sealed this drive's key"), 0u);
}

TEST_F(SealedRoot, AHandedDownSecretThatDoesNotOpenThisMacsStanzaWritesNothing) {
  // The first open puts this Mac's stanza into the envelope, through the device secret. The second
  // then finds a stanza under the same recipient that its secret does not open.
  hand_down(recipient(), filled(0));
  {
    testing::StderrCapture quiet;
    ASSERT_TRUE(drive_key(dir.path(), kId, "Photos", keys).ok());
  }
  const std::string before = *platform::read_file(dir.join("key.envelope"));
  hand_down(recipient(), filled(0x55));
  auto got = drive_key(dir.path(), kId, "Photos", keys);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(),
            no_other_copy("Photos: this drive already holds a copy sealed to this Mac as " + recipient() +
                          ", and what the app handed down did not open it. The Keychain key the app agreed with is "
                          "not the one this stanza was sealed to; sign out and in again, or open the drive with its "
                          "recovery key"));
  // Equal bytes show that the refusal came before a stanza was added or the envelope written, even
  // though key.secret could still have opened the drive.
  EXPECT_EQ(*platform::read_file(dir.join("key.envelope")), before);
}

// A bare key beside an envelope is used only when it is what a stanza opened to: a planted or stale
// one is refused instead of serving the drive under a key the envelope does not vouch for.
TEST_F(SealedRoot, ABareKeyBesideAnEnvelopeServesOnlyWhenAStanzaOpenedToIt) {
  struct Case {
    std::string name;
    cipher::Key bare;
    bool entry;  // a handed-down entry whose name no stanza can carry: the device secret opens, the upgrade fails
    bool serves;
  };
  // In the first case nothing is vouched for, so the bare key has nothing to match. In the second
  // the device secret vouches for 0x07 bytes and the bare file holds 0x66. In the third both are
  // 0x07, so the drive serves although the upgrade failed.
  for (const Case& c : std::vector<Case>{{"planted, nothing handed down", filled(0x66), false, false},
                                         {"planted, the device secret opened", filled(0x66), true, false},
                                         {"the same key, the upgrade failed", drive, true, true}}) {
    // The cases share one root, so the entry and the bare key are set anew each time. The envelope
    // stays as it was, because none of the cases gets as far as writing it.
    keys.locked().keys.clear();
    if (c.entry) hand_down("two words", filled(0));
    dir.write("key", bytes_of(c.bare));
    testing::StderrCapture err;
    auto got = drive_key(dir.path(), kId, "Photos", keys);
    // The bare key survives in every case: remove_bare runs only when the envelope attempt itself
    // gave a key.
    EXPECT_TRUE(exists(dir.join("key"))) << c.name;
    if (c.serves) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
      EXPECT_EQ(got->key, drive);
      ASSERT_TRUE(got->note);
      // rfind with position 0 returns 0 only when the note starts with this text. The reason
      // inside the brackets is left open.
      EXPECT_EQ(got->note->rfind("Photos: WARNING: this drive's key envelope at " + dir.join("key.envelope") +
                                     " did not open (",
                                 0),
                0u);
      continue;
    }
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_NE(got.error().find("), and there is no other copy of its key on this Mac."), std::string::npos) << c.name;
    EXPECT_EQ(err.count("pelkos-daemon: Photos: REFUSING the bare drive key at " + dir.join("key") +
                        ": no stanza of " + dir.join("key.envelope") + " opened to it"),
              1u)
        << c.name;
  }
}

TEST_F(SealedRoot, AnEnvelopeSealedForAnotherDriveIsRefused) {
  const std::string other = "01hq3v8k2m5n7p9r4s6t8w0abc";
  envelope::Envelope foreign(other);
  // The stanza is sealed to this Mac and the entry below holds the secret agreed for it, so the
  // envelope could be opened. The comparison of ids is all that stands in the way.
  ASSERT_TRUE(foreign.add_x25519(recipient(), mac.public_key(), drive).ok());
  dir.write("key.envelope", foreign.render());
  keys.locked().keys[other] =
      handover::DeviceKey::of(recipient(), mac.public_key(), mac.agree(*foreign.x25519_sender_public(recipient())));
  testing::StderrCapture err;
  auto got = drive_key(dir.path(), kId, "Photos", keys);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), no_other_copy("Photos: this drive's id file says " + kId + " but its key is sealed for " + other));
  EXPECT_EQ(err.count("pelkos-daemon: Photos: this drive's id file says " + kId + " but its key is sealed for " + other +
                      "; refusing to open it as either"),
            1u);
}

// The id a drive opens as, set against the id its key envelope is sealed for.
TEST(OpeningId, AMissingIdFileIsTakenFromTheEnvelopeAndADisagreeingOneIsStillRefused) {
  const std::string other = "01hq3v8k2m5n7p9r4s6t8w0abc";
  struct Case {
    const char* name;
    std::optional<std::string> id_file;
    bool opens;
    std::string line;
  };
  // In the missing case the line comes from opening_id, in the disagreeing case from drive_key,
  // and the agreeing case expects none.
  const Case cases[] = {
      {"missing", std::nullopt, true,
       ": this drive's id file is missing but its key is sealed for " + kId + "; opening as the latter"},
      {"disagreeing", other, false,
       "Photos: this drive's id file says " + other + " but its key is sealed for " + kId +
           "; refusing to open it as either"},
      {"agreeing", kId, true, ""},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    testing::X25519Pair mac;
    handover::DeviceKeys keys;
    const cipher::Key drive = filled(0x07);
    // The first open seals the key for kId while the root has no id file; the cases differ in what
    // is put there afterwards.
    dir.write("key", bytes_of(drive));
    {
      testing::StderrCapture quiet;
      ASSERT_TRUE(drive_key(dir.path(), kId, "Photos", keys).ok()) << c.name;
    }
    // This secret was not agreed with any stanza, so the cases that open do so through the device
    // secret and the upgrade.
    keys.locked().keys[kId] =
        handover::DeviceKey::of(envelope::device_recipient(mac.public_key()), mac.public_key(), filled(0));
    // The newline checks that an id file is trimmed before it is compared.
    if (c.id_file) dir.write("id", *c.id_file + "\n");

    testing::StderrCapture err;
    auto id = opening_id(dir.path());
    ASSERT_TRUE(id.ok()) << c.name << ": " << id.error();
    // An id file that exists wins even when the envelope disagrees; the refusal is left to
    // drive_key.
    EXPECT_EQ(*id, c.id_file.value_or(kId)) << c.name;
    auto written = platform::read_file(dir.join("id"));
    ASSERT_TRUE(written.ok()) << c.name;
    EXPECT_EQ(platform::trim_white_space(*written), c.id_file.value_or(kId)) << c.name;
    auto key = drive_key(dir.path(), *id, "Photos", keys);
    EXPECT_EQ(key.ok(), c.opens) << c.name;
    if (key.ok()) {
      EXPECT_EQ(key->key, drive) << c.name;
    }
    if (!c.line.empty()) {
      EXPECT_EQ(err.count(c.line), 1u) << c.name;
    }
    // A fresh id would match neither the file nor the envelope, so minting is wrong in every case.
    EXPECT_EQ(err.count("minted"), 0u) << c.name;
  }
}

}  // namespace
}  // namespace pelk::service
