// The Recovery Kit key reader over keys made from the layout, and its derivations against values
// worked out apart from this code.
#include "app/models/recovery_key.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/models/testing/recovery_kit.h"
#include "platform/crypto.h"

namespace pelk::app::models {
namespace {

using R = RecoveryKey::Refusal;
using testing::kitKey;
using testing::secretOf;

// Lower-case hex, to match the spelling of the vectors, so keys and publics can be compared as
// text and a mismatch prints readably.
std::string hex(std::span<const uint8_t> bytes) { return platform::to_hex(bytes); }

// For failure messages only. The error is read only when there is no key, so it can be streamed
// after a failed check whichever way the parse went.
std::string refusalOf(const Result<RecoveryKey, R>& r) { return r.ok() ? "(a key)" : r.error().errorDescription(); }

// Three kit keys and what they stand for, each worked out by a separate Python script from the
// layout alone: the text (its own Luhn mod 32 and check byte), HKDF-SHA256 by hand over hmac (and
// checked against `openssl kdf ... HKDF`), the publics by the Python cryptography package's X25519
// and Ed25519, the fingerprint by hashlib and the key id from its top 30 bits.
struct Vector {
  // The 16 secret bytes as 32 hex digits.
  std::string secret;
  // The printed key: 7 groups of 5. Four characters of a group carry 5 bits each and the fifth is
  // its check, so 7 * 4 * 5 = 140 bits hold a 4-bit version, the 128-bit secret and the 8-bit
  // check byte.
  std::string text;
  std::string agreement;
  std::string signing;
  std::string x25519;
  std::string ed25519;
  std::string fingerprint;
  // Six characters of 5 bits each, which is what the top 30 bits of the fingerprint fill, with a
  // dash in the middle.
  std::string keyID;
};
const Vector kVectors[] = {
    {"00000000000000000000000000000000", "2000Y-00000-00000-00000-00000-00000-0016K",
     "8b3de31081c65ecebc741aa346c5470fb3ceb725ae145060508b88c191ec5c4a",
     "ae363ace6fb54c85a5a1d9a0de96c2c3da20f7f68ed0a56be8b048412e32310b",
     "94d45aed178ee22b627d29c787ca5738bd853c3329423cb69003553ced54c16a",
     "ae017be74e4d96babd18676d1f4760bb0aaec8df3d3d9c47f6e041f66fd174a1",
     "daf1d88a5d34d844e6b8ce1c59acce76e59cfde09124b0007bfcb2213bcd4afb", "VBR-XH2"},
    {"000102030405060708090a0b0c0d0e0f", "2001W-081GE-81862-0W403-J2GB4-1G6GQ-W3VD9",
     "838f4b8f72b8efd3468a5f55d30fa34c1bb390c2caec2d6e3c8040abbb157056",
     "c2d6f181b6ee685d865c55ef74435275a0a685ddc872c5dfd1930b208d2a0d31",
     "d326ea94e0bced635312a48493fe4188310d582835f4c9e61dbd315d52f8115b",
     "3edbaa0d3be1bad7361ccde921ffeb23c5e394e86ff3b20958246126faa9fd4f",
     "b60845f840dff60e1bd64a40a49aacdaeb5f8d0e891b7cb4d458eec0036be0e3", "PR4-4BY"},
    {"9f3c07e1a45b88d2106e7fc3b94a2d05", "37SWX-0ZGTW-8PW8Z-T8862-WZY31-Q552P-T1FJG",
     "f71fc46e78ceef7d551f3567136b70703c7b08e78e0801ac1af96588c78b25bb",
     "32b72ab49b00ae782201ce4514f6f454a0edf86ed1f321504ad9ee53c1a0a045",
     "f58954574e3a0d95496164cff9c55521ec448da05d9ad17f6c6001bc9835456a",
     "1e05b491bfaa24968ceb881ba9dfdcdf222892c5b88d29061332121087229428",
     "322f2198224b09430171b2a55cf45afa027775d416e77be6c8470a0fc89b7834", "68Q-J36"},
};

// Follows each vector both ways: secret to text through kitKey, then text to secret, private keys,
// publics and id through parse. Checking kitKey here against text worked out elsewhere matters
// because the later tests build their keys with it.
TEST(RecoveryKey, ThreeKitKeysGiveTheirKeysPublicsAndIDs) {
  for (const Vector& v : kVectors) {
    platform::Bytes secret;
    // Has to stop the test on failure: the next line takes a fixed span of 16 bytes from this
    // buffer, which would run past the end of a shorter one.
    ASSERT_TRUE(platform::from_hex(v.secret, secret));
    EXPECT_EQ(kitKey(std::span<const uint8_t, 16>(secret.data(), 16)), v.text);
    auto key = RecoveryKey::parse(v.text);
    ASSERT_TRUE(key.ok()) << v.text << ": " << refusalOf(key);
    EXPECT_EQ(hex(key->secret()), v.secret);
    EXPECT_EQ(hex(key->agreementKey().raw()), v.agreement);
    EXPECT_EQ(hex(key->signingKey().raw()), v.signing);
    const RecoveryKey::Publics p = key->publics();
    EXPECT_EQ(hex(p.x25519), v.x25519) << v.text;
    EXPECT_EQ(hex(p.ed25519), v.ed25519) << v.text;
    EXPECT_EQ(hex(p.fingerprint), v.fingerprint) << v.text;
    EXPECT_EQ(p.keyID, v.keyID);
    // The key id it was made for is expected in any spelling; another one is refused.
    EXPECT_TRUE(RecoveryKey::parse(v.text, RecoveryKey::normaliseKeyID(v.keyID)).ok());
  }
  // The id is in another spelling and belongs to another key. The refusal carries the expected id
  // first, in display form, and then the id of the key that was typed.
  auto other = RecoveryKey::parse(kVectors[0].text, std::string_view("abc def"));
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error(), (R{R::AnotherKey{"ABC-DEF", "VBR-XH2"}}));
  auto undisplayable = RecoveryKey::parse(kVectors[0].text, std::string_view("ABCD"));
  ASSERT_FALSE(undisplayable.ok());
  EXPECT_EQ(undisplayable.error(), (R{R::AnotherKey{"a key this device cannot display", "VBR-XH2"}}));
}

// The fifth character of a group is the check over the first four. For 0001Y, Luhn mod 32 doubles
// the last value, 1, to 2; 30 more makes 32, and position 30 of the alphabet is Y.
TEST(RecoveryKey, GroupCheckExamples) {
  for (const std::string group : {"00000", "0001Y", "ABCDT", "ZZZZ4"}) {
    std::array<uint8_t, 4> values{};
    // Each character must be in the alphabet, because a failed find would be cut down to a byte
    // and passed on as a value.
    for (size_t i = 0; i < 4; ++i) values[i] = static_cast<uint8_t>(kRecoveryAlphabet.find(group[i]));
    EXPECT_EQ(kRecoveryAlphabet[RecoveryKey::groupCheck(values)], group[4]) << group;
  }
}

// Five spellings of one key that must all give the same secret: case, look-alike letters, line
// breaks and the placing of separators do not count.
TEST(RecoveryKey, ReadsWhatPeopleType) {
  const std::string key = kVectors[1].text;  // "2001W-081GE-81862-0W403-J2GB4-1G6GQ-W3VD9"
  std::string lower;
  // The cast to unsigned char comes first because tolower is undefined for negative values, which
  // a plain char may hold.
  for (char c : key) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The letter o is read as 0, and both l and i as 1, so "8i862" is group 81862.
  const std::string lettersForDigits = "2oolW-o8lGE-8i862-oW4o3-J2GB4-lG6GQ-W3VD9";
  const std::string twoLines = "2001W081GE81862 0W403\r\n\tJ2GB4-1G6GQ  W3VD9\n";
  // Groups are counted over the 35 characters that remain without separators, not taken from where
  // the dashes stand.
  const std::string groupsOfAnyShape = "20-01W081G-E8186 20W4-03J2GB41G6GQW3VD9";
  for (const std::string& typed : {key, lower, lettersForDigits, twoLines, groupsOfAnyShape}) {
    auto r = RecoveryKey::parse(typed);
    ASSERT_TRUE(r.ok()) << typed << ": " << refusalOf(r);
    EXPECT_EQ(hex(r->secret()), kVectors[1].secret) << typed;
  }
}

// The cases also fix which refusal wins when several would fit. A bad character comes before any
// length, 52 characters before the version, and a wrong length is reported as such only for
// version 1. For a higher version, a wrong length or a failed check byte gives VersionOrTypo, as
// the first group may simply be mistyped.
TEST(RecoveryKey, RefusalsOfTypedText) {
  const std::string key = kVectors[1].text;
  const auto secret = secretOf(0x40);
  const std::string version2 = kitKey(secret, {.version = 2});
  std::string typo25 = key;
  // With its dash a group takes 6 places, so index 6 is the first character of group 2 and index
  // 25 the second of group 5. Choosing between Z and Y makes sure the character really changes.
  typo25[6] = typo25[6] == 'Z' ? 'Y' : 'Z';     // group 2
  typo25[25] = typo25[25] == 'Z' ? 'Y' : 'Z';   // group 5
  // Without dashes an offset counts key characters, so offset 10 is the start of group 3 and
  // offset 5 the start of group 2.
  const std::string plain = [&] {
    std::string s;
    for (char c : key) {
      if (c != '-') s += c;
    }
    return s;
  }();
  struct Case {
    std::string what;
    std::string typed;
    // The exact refusal, with its payload. A character is kept in the case it was typed, its group
    // is counted from 1, and a bad 36th character falls in group 8.
    R refusal;
  } cases[] = {
      {"empty", "", R{R::Length{0}}},
      {"separators only", " -\t\r\n-  ", R{R::Length{0}}},
      {"U", "U", R{R::Character{"U", 1}}},
      {"u in group 3", plain.substr(0, 10) + "u" + plain.substr(11), R{R::Character{"u", 3}}},
      {"a non-breaking space", plain.substr(0, 5) + "\u00a0" + plain.substr(5), R{R::Character{"\u00a0", 2}}},
      {"a vertical tab", plain.substr(0, 5) + "\v" + plain.substr(5), R{R::Character{"\v", 2}}},
      {"an ill-formed byte", "20\xff", R{R::Character{"\uFFFD", 1}}},
      {"only the first bad one", "2*U", R{R::Character{"*", 1}}},
      {"a bad 36th character", key + "*", R{R::Character{"*", 8}}},
      {"a bad character before a wrong length", "AB*", R{R::Character{"*", 1}}},
      {"52 characters", std::string(52, 'Z'), R{R::PerDriveKey{}}},
      {"34 of version 1", plain.substr(0, 34), R{R::Length{34}}},
      {"36 of version 1", plain + "0", R{R::Length{36}}},
      {"34 of version 2", "4" + plain.substr(1, 33), R{R::VersionOrTypo{2}}},
      {"36 of version 2", "4" + plain.substr(1) + "0", R{R::VersionOrTypo{2}}},
      {"typos in groups 2 and 5", typo25, R{R::Typo{{2, 5}}}},
      {"the whole-key check, version 1", kitKey(secret, {.spoilCheckByte = true}), R{R::WholeKeyCheck{}}},
      {"the whole-key check, version 2", kitKey(secret, {.version = 2, .spoilCheckByte = true}),
       R{R::VersionOrTypo{2}}},
      {"a version 2 key", version2, R{R::Version{2}}},
  };
  for (const Case& c : cases) {
    auto r = RecoveryKey::parse(c.typed);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.refusal) << c.what << ": " << r.error().errorDescription();
  }
  // The same secret with default options is accepted, so the refusals above come from the version
  // and the spoiled check byte, not from the secret.
  EXPECT_TRUE(RecoveryKey::parse(kitKey(secret)).ok());
}

// Tries every other alphabet character in each of the 35 places, 35 * 31 = 1085 texts. The first
// character and the group checks are included, so at full length a failed group is reported as a
// typo even where the change also alters the version.
TEST(RecoveryKey, OneChangedCharacterFailsOnlyItsGroup) {
  const std::string key = kitKey(secretOf(0x17));
  size_t significant = 0;
  for (size_t at = 0; at < key.size(); ++at) {
    if (key[at] == '-') continue;
    // Dashes were skipped above, so the count covers key characters only: numbers 0 to 4 give
    // group 1, and number 5 gives group 2.
    const int group = static_cast<int>(significant++ / 5) + 1;
    for (char other : kRecoveryAlphabet) {
      if (other == key[at]) continue;
      std::string changed = key;
      changed[at] = other;
      auto r = RecoveryKey::parse(changed);
      ASSERT_FALSE(r.ok()) << changed;
      ASSERT_EQ(r.error(), (R{R::Typo{{group}}})) << changed << ": " << r.error().errorDescription();
    }
  }
}

// Every refusal has two wordings: errorDescription, and kitSentence for the Recovery Kit. The kit
// wording does not repeat a bad character, except that U in either case gets a sentence of its
// own. Several groups are joined by "and" throughout, as in "1 and 3 and 7".
TEST(RecoveryKey, SentencesOfEveryRefusal) {
  struct Case {
    R refusal;
    std::string description;
    std::string kit;
  } cases[] = {
      {R{R::Character{"*", 3}}, "Group 3 has \u201c*\u201d, which is not in any recovery key.",
       "Group 3 has a character that isn't used in a Recovery Kit key. Check it against your Recovery Kit."},
      {R{R::Character{"U", 2}}, "Group 2 has \u201cU\u201d, which is not in any recovery key.",
       "The letter U isn't used in a Recovery Kit key. Check that character."},
      {R{R::Character{"u", 1}}, "Group 1 has \u201cu\u201d, which is not in any recovery key.",
       "The letter U isn't used in a Recovery Kit key. Check that character."},
      {R{R::Length{0}}, "A recovery key has 35 characters. This has 0.",
       "That is 0 characters. The key has 35, in 7 groups of 5."},
      {R{R::Length{1234}}, "A recovery key has 35 characters. This has 1234.",
       "That is 1234 characters. The key has 35, in 7 groups of 5."},
      {R{R::Typo{{4}}}, "Group 4 has a typo.", "Group 4 doesn't look right. Check it against your Recovery Kit."},
      {R{R::Typo{{2, 5}}}, "Groups 2 and 5 have typos.",
       "Groups 2 and 5 don't look right. Check them against your Recovery Kit."},
      {R{R::Typo{{1, 3, 7}}}, "Groups 1 and 3 and 7 have typos.",
       "Groups 1 and 3 and 7 don't look right. Check them against your Recovery Kit."},
      {R{R::Version{2}}, "This is a version 2 recovery key, from a newer PELK DRIVE. Update PELK DRIVE to use it.",
       "This key is from a newer PELK DRIVE. Update PELK DRIVE, then try again."},
      {R{R::VersionOrTypo{15}}, "Check group 1 for a typo. If it is right, this is a version 15 key from a newer PELK DRIVE.",
       "This key is from a newer PELK DRIVE. Update PELK DRIVE, then try again."},
      {R{R::AnotherKey{"ABC-DEF", "VBR-XH2"}}, "This is recovery key VBR-XH2. Your organisation's key is ABC-DEF.",
       "That key doesn't belong to this organization's Recovery Kit. Look for the one made for it."},
      {R{R::PerDriveKey{}}, "This is a per-drive key, not your organisation's recovery key.",
       "That is the key for one drive, not your Recovery Kit key. Your Recovery Kit key has 7 groups of 5."},
      {R{R::WholeKeyCheck{}}, "Every group checks, but the key as a whole does not. Two typos may cancel out.",
       "Every group looks right, but the key as a whole doesn't. Check it against your Recovery Kit."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.refusal.errorDescription(), c.description);
    EXPECT_EQ(c.refusal.kitSentence(), c.kit);
  }
}

TEST(RecoveryKey, DisplayKeyID) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc-def", "ABC-DEF"},
      {"a b c-d e f", "ABC-DEF"},
      {"VBRXH2", "VBR-XH2"},
      {"abcde", "a key this device cannot display"},
      {"abcdefg", "a key this device cannot display"},
      {"ABI-DEF", "a key this device cannot display"},
      {"ABC-DE\u00c9", "a key this device cannot display"},
      {"", "a key this device cannot display"},
  };
  for (const auto& [id, shown] : cases) EXPECT_EQ(RecoveryKey::displayKeyID(id), shown) << id;
}

// What the wipe hook saw: per buffer name, how often it was wiped and whether any wipe left a byte.
struct Wipes {
  std::map<std::string, int> count;
  // Stays true once set, so one bad wipe shows whatever wipes follow it.
  bool leftover = false;
};
// The tally that noteWipe writes to, owned by the live WipeWatch and null when there is none.
Wipes* g_wipes = nullptr;

// Expects to be called after the buffer was cleared: a byte that is not zero at that moment counts
// as left over.
void noteWipe(std::string_view what, std::span<const uint8_t> wiped) {
  if (!g_wipes) return;
  ++g_wipes->count[std::string(what)];
  for (uint8_t b : wiped) g_wipes->leftover |= b != 0;
}

// Installs the hook for its own lifetime. Only one may be alive at a time, because the destructor
// clears the hook and the pointer instead of restoring earlier ones.
class WipeWatch {
 public:
  WipeWatch() {
    g_wipes = &wipes;
    setRecoveryWipeHook(noteWipe);
  }
  ~WipeWatch() {
    // The hook goes before the pointer, the reverse of the constructor, so an installed hook
    // always has a tally to write to.
    setRecoveryWipeHook(nullptr);
    g_wipes = nullptr;
  }
  Wipes wipes;
};

// Counts wipes by buffer name for each way out of parse, early refusals included, and then for a
// key that is moved and destroyed.
TEST(RecoveryKey, WipesItsBuffersOnEveryWayOut) {
  const std::string key = kVectors[2].text;
  const auto secret = secretOf(0x90);
  // One typed text for each way parse ends, a key included.
  const std::string ways[] = {
      "",  key + "*", std::string(52, '7'), key.substr(0, 20), "4" + key.substr(1, 30),
      "37SWX-0ZGTW-8PW8Z-T8862-WZY31-Q552P-T1FJH", kitKey(secret, {.spoilCheckByte = true}),
      kitKey(secret, {.version = 3}), key,
  };
  for (const std::string& typed : ways) {
    // Outlives the inner block, so the wipe made when the result is destroyed is also seen before
    // leftover is checked.
    WipeWatch watch;
    {
      auto r = RecoveryKey::parse(typed);
      // Exactly one wipe even for empty text. Indexing the map gives 0 for a name that was not
      // seen, so a skipped wipe fails the check.
      EXPECT_EQ(watch.wipes.count["typed values"], 1) << typed;
      EXPECT_EQ(watch.wipes.count["bits"], 1) << typed;
      EXPECT_EQ(watch.wipes.count["working secret"], 1) << typed;
      if (r.ok()) {
        (void)r->publics();
        // publics needs both the agreement and the signing private key, hence at least two.
        EXPECT_GE(watch.wipes.count["derived key"], 2) << "each derived private key";
      }
    }
    EXPECT_FALSE(watch.wipes.leftover) << typed;
  }
  // A key that goes wipes its secret, and so does one moved from.
  WipeWatch watch;
  {
    auto r = RecoveryKey::parse(key);
    ASSERT_TRUE(r.ok());
    RecoveryKey moved(std::move(*r));
    // Reading the key after the move is intended: its 16 secret bytes must now be zero, which is
    // 32 zeros in hex.
    EXPECT_EQ(hex(r->secret()), std::string(32, '0'));
    EXPECT_EQ(hex(moved.secret()), kVectors[2].secret);
  }
  // One wipe for the source of the move and one for the key that ends with the block, at the
  // least.
  EXPECT_GE(watch.wipes.count["key secret"], 2);
  EXPECT_FALSE(watch.wipes.leftover);
}

}  // namespace
}  // namespace pelk::app::models
