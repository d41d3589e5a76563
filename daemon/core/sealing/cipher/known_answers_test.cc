// Known answers of every derivation and seal, produced once by this code and then held fixed. Other
// Macs read what this one writes: a change to any answer here is a format break, not a test update.
#include <gtest/gtest.h>

#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::cipher {
namespace {

// Bytes 0, 1, 2 up to 31. Every answer below except the plain block hashes depends on this key.
Key drive_key() {
  Key k;
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(i);
  return k;
}

std::string hex(std::span<const uint8_t> b) { return platform::to_hex(b); }

// A malformed constant is reported by EXPECT_TRUE, which does not stop the test, so a failed open
// may follow from it.
Bytes unhex(std::string_view h) {
  Bytes out;
  EXPECT_TRUE(platform::from_hex(h, out)) << h;
  return out;
}

// These inputs are as fixed as the answers: changing a letter of a plaintext, context or name
// changes the sealed bytes or stops the stored ones from opening.
constexpr std::string_view kBlockPlain = "pelkDrive sealed block known answer";
constexpr std::string_view kPresenceContext = "0b6d4c2e-public-id";
constexpr std::string_view kPresenceName = "Quarterly report.pdf";
constexpr std::string_view kSnapshotAad = "snapshot head";
constexpr std::string_view kSnapshotPlain = "index snapshot body";

// 63 bytes for a plaintext of 35: 12 of nonce, 35 of ciphertext and 16 of tag.
constexpr std::string_view kSealedBlock =
    "a5a5fb382922e21757003bc1288752c323dbedcf6c6afe32be14cc1493372b64f79043fb9ead35d34fb3dead0fbfd0d0"
    "7a30367f88698a4d9eb47c36dbb422";
constexpr std::string_view kSealedPresenceName =
    "17e7d36653b281dd40312d177fdd95ca228f2dd7ac13df2952817e79461e2007af326951791c35f0b67958ce89312a76"
    "21437979627393f69d32df667d0c911c11ef141a1478b8573ff69742d8dc44cb6df378a770698181a25ee691d56af0c0"
    "36b19524dd3684582aab119bf93df62f446e0b3f5ea255f1b246c9aa295222ced0f33cf606263274c86d2d270d99af71"
    "6d362b6cc195a350567806d4fbc41dc2ebaff73f1a9b1d3f19d0709b73266abcbda9092ca35e172da7311029eb4e169d"
    "1c15095a2efcab6d473208150f87e96058765bca1bc0809f7009ccc6f33db3e6ce49eb22d498e20bef01ef090c317627"
    "3ba2b9feb002105a9075a861435b606f29e37ecd0c3a6728d8f3ba7ca8faafd69105463f7d967ad3057e3db4";
// A snapshot sealed once (its nonce was random then); it must keep opening.
constexpr std::string_view kSealedSnapshot =
    "6d6f7fe9ffbc2ffa79a3b17ff88e1e1ab3e180584fcec8152219e6dd25a0f664f3e90f33c04e6f9f1966b22df3df0e";

// The hash of empty input is a published BLAKE3 value, so this answer checks the library against
// the standard and not against this code's own earlier output.
TEST(KnownAnswers, Blake3IsTheStandardHash) {
  EXPECT_EQ(hex(block_hash({})), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
}

// If the block hash holds and another value here changes, the cause lies in the key derivation or
// its context texts, not in the plain hash.
TEST(KnownAnswers, DerivedValuesOfAFixedDriveKey) {
  Cipher c(drive_key());
  EXPECT_EQ(hex(block_hash(platform::as_bytes(kBlockPlain))), "6bc91a678cb55a6109cf392f691ea474598703eee183cb1b5a9381f819b0cc8b");
  EXPECT_EQ(hex(c.name_key()), "34a9f6abc0149e895e699739a572ba8f743170035ff9da826956b88a120e8615");
  EXPECT_EQ(c.names_check(), "e3ed5edcf9ded736");
  EXPECT_EQ(c.snapshot_namespace(), "9973491fd01ec97301afd8c3a6217bc9");
}

// Blocks and presence names use no randomness, so their sealed bytes can be compared whole. A
// snapshot's nonce is new each time, so it can only be checked by opening a stored one.
TEST(KnownAnswers, SealedForms) {
  Cipher c(drive_key());
  auto plain = platform::as_bytes(kBlockPlain);
  Hash h = block_hash(plain);
  EXPECT_EQ(hex(c.seal(h, plain).value()), kSealedBlock);
  auto presence = c.seal_presence_name(platform::as_bytes(kPresenceContext), kPresenceName);
  EXPECT_EQ(hex(presence.value()), kSealedPresenceName);
}

// Opens stored bytes, not freshly sealed ones: a change made alike to sealing and opening would
// pass a round trip but fails here.
TEST(KnownAnswers, FixedSealsOpen) {
  Cipher c(drive_key());
  auto opened = c.open_snapshot(platform::as_bytes(kSnapshotAad), unhex(kSealedSnapshot));
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(std::string(opened->begin(), opened->end()), kSnapshotPlain);

  auto plain = platform::as_bytes(kBlockPlain);
  auto block = c.open(block_hash(plain), unhex(kSealedBlock));
  ASSERT_TRUE(block.ok());
  // With both end iterators given, std::equal compares lengths too, so a shortened result does not
  // pass.
  EXPECT_TRUE(std::equal(block->begin(), block->end(), plain.begin(), plain.end()));
  EXPECT_EQ(c.open_presence_name(platform::as_bytes(kPresenceContext), unhex(kSealedPresenceName)), kPresenceName);
}

}  // namespace
}  // namespace pelk::cipher
