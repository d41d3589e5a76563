/*
 * Exercises Cipher at its public surface: blocks sealed under their content hash, snapshots sealed
 * by copy and in place, presence names, and the public values drawn from a drive key. Each test
 * makes its keys with key_of, so equal seeds act as one drive and different seeds as different
 * drives. One test works beneath Cipher and rebuilds a sealed block from keyed_hash and gcm::seal,
 * which pins the layout: nonce, ciphertext, tag. Sizes are mostly literal numbers, so a changed
 * overhead fails here instead of moving the expectation along with it.
 */
#include "daemon/core/sealing/cipher/cipher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "daemon/core/sealing/cipher/contexts.h"
#include "daemon/core/sealing/cipher/gcm.h"

namespace pelk::cipher {
namespace {

// Bytes step by 7 and wrap at 256: seed 1 gives 1, 8, 15 and so on up to 218. Two different seeds
// differ in every byte.
Key key_of(uint8_t seed) {
  Key k;
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed + i * 7);
  return k;
}

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A shorter pattern is a prefix of a longer one: pattern(40) and pattern(41) differ only by the
// last byte. The values 5, 36, 67 and so on repeat after 256 bytes.
Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + 5);
  return b;
}

TEST(BlockSealing, EmptyBlockSealsTo28BytesAndOpensEmpty) {
  Cipher c(key_of(1));
  Bytes empty;
  Hash h = block_hash(empty);
  auto sealed = c.seal(h, empty);
  ASSERT_TRUE(sealed.ok());
  // With no ciphertext, what remains is the 12-byte nonce and the 16-byte tag.
  EXPECT_EQ(sealed->size(), 28u);
  auto opened = c.open(h, *sealed);
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(opened->empty());
}

TEST(BlockSealing, ConvergentUnderOneKeyAndDistinctUnderAnother) {
  Bytes plain = pattern(100000);
  Hash h = block_hash(plain);
  Cipher here(key_of(1));
  Cipher other_mac(key_of(1));  // another Mac holding the same drive key
  Cipher other_drive(key_of(2));

  auto a = here.seal(h, plain);
  auto b = other_mac.seal(h, plain);
  auto c = other_drive.seal(h, plain);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  EXPECT_EQ(a->size(), plain.size() + 28);
  // Key and nonce both follow from the drive key and the block hash, with nothing random, so equal
  // blocks under one drive key give equal sealed bytes.
  EXPECT_EQ(*a, *b);
  EXPECT_NE(*a, *c);

  auto back = other_mac.open(h, *a);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, plain);
  auto refused = other_drive.open(h, *a);
  ASSERT_FALSE(refused.ok());
  // A failed tag cannot tell which input was wrong, so one text covers all the causes.
  EXPECT_EQ(refused.error().text(), "ciphertext failed authentication (wrong key, wrong hash, or tampered)");
  EXPECT_EQ(refused.error().debug(), "OpenError");
}

TEST(BlockSealing, PlaintextThatDoesNotMatchItsHashIsRefused) {
  Cipher c(key_of(1));
  Bytes plain = bytes_of("seventeen bytes!!");
  Hash wrong = block_hash(bytes_of("something else"));
  auto r = c.seal(wrong, plain);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, EBADMSG);
  // The count in the text is the length of the plaintext passed in, 17 here, and the hash is the
  // one claimed, not the one computed.
  EXPECT_EQ(r.error().text, "refusing to seal 17 bytes that do not hash to " + platform::to_hex(wrong));
}

TEST(BlockSealing, EveryDamagedOrMisdirectedInputFailsToOpen) {
  Cipher c(key_of(3));
  Bytes plain = pattern(40);
  Hash h = block_hash(plain);
  Bytes sealed = c.seal(h, plain).value();
  Hash other_hash = block_hash(pattern(41));

  EXPECT_FALSE(c.open(other_hash, sealed).ok()) << "hash of another block";
  // All four lengths are under the 28 bytes of overhead: 12 is a nonce alone, and 27 is one byte
  // short of nonce plus tag.
  for (size_t len : {0u, 1u, 12u, 27u}) {
    EXPECT_FALSE(c.open(h, std::span<const uint8_t>(sealed).first(len)).ok()) << len << " bytes";
  }
  // The 67 bytes left are still enough to split, as 39 of ciphertext and a tag shifted by one, so
  // a minimum-length check alone would not refuse them.
  EXPECT_FALSE(c.open(h, std::span<const uint8_t>(sealed).first(sealed.size() - 1)).ok()) << "one byte short";
  // The 68 positions cover the nonce (0 to 11), the ciphertext (12 to 51) and the tag (52 to 67);
  // a change in any of them has to break the check.
  for (size_t i = 0; i < sealed.size(); ++i) {
    Bytes damaged = sealed;
    damaged[i] ^= 0x01;
    EXPECT_FALSE(c.open(h, damaged).ok()) << "byte " << i << " flipped";
  }
}

// A holder of the drive key can seal any bytes under any hash by building the sealed form by hand;
// the tag then checks. Such a block must still not open as the block its hash names.
TEST(BlockSealing, BytesSealedUnderAHashTheyDoNotHashToAreRefused) {
  Key drive = key_of(4);
  Bytes named = pattern(64);
  Bytes substituted = bytes_of("not the bytes this hash names, but sealed for it anyway");
  Hash h = block_hash(named);

  // The block key is the keyed hash of the block hash under the drive key; the nonce is the first
  // 12 bytes of the label's keyed hash under that block key.
  Key bkey = keyed_hash(drive, h);
  Key nonce_full = keyed_hash(bkey, platform::as_bytes(kBlockNonceLabel));
  Bytes forged(substituted.size() + 28);
  std::memcpy(forged.data(), nonce_full.data(), 12);
  // The block hash goes in as associated data, so the tag covers it as well as the ciphertext.
  gcm::seal(bkey, forged.data(), h, substituted, forged.data() + 12, forged.data() + 12 + substituted.size());

  Cipher c(drive);
  // The same construction with the right bytes is exactly what seal makes, so the forgery is faithful.
  Bytes faithful(named.size() + 28);
  std::memcpy(faithful.data(), nonce_full.data(), 12);
  gcm::seal(bkey, faithful.data(), h, named, faithful.data() + 12, faithful.data() + 12 + named.size());
  ASSERT_EQ(faithful, c.seal(h, named).value());

  // Key, nonce and tag are all valid here, so only hashing the decrypted bytes and comparing with
  // h can refuse them.
  EXPECT_FALSE(c.open(h, forged).ok());
}

TEST(SnapshotSealing, FreshNoncesAndAssociatedDataBindTheSeal) {
  Cipher c(key_of(5));
  Bytes plain = pattern(5000);
  Bytes aad = bytes_of("head record 7");
  auto a = c.seal_snapshot(aad, plain);
  auto b = c.seal_snapshot(aad, plain);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->size(), plain.size() + 28);
  // Each snapshot seal draws its own nonce, so the same input seals differently. The nonce travels
  // with the seal, which is why both still open.
  EXPECT_NE(*a, *b);
  EXPECT_EQ(c.open_snapshot(aad, *a).value(), plain);
  EXPECT_EQ(c.open_snapshot(aad, *b).value(), plain);

  EXPECT_FALSE(c.open_snapshot(bytes_of("head record 8"), *a).ok());
  EXPECT_FALSE(Cipher(key_of(6)).open_snapshot(aad, *a).ok());
  EXPECT_FALSE(c.open_snapshot(aad, std::span<const uint8_t>(*a).first(27)).ok());
  Bytes damaged = *a;
  // Byte 2514 of 5028 lies in the ciphertext.
  damaged[damaged.size() / 2] ^= 0x80;
  EXPECT_FALSE(c.open_snapshot(aad, damaged).ok());
}

TEST(SnapshotSealing, InPlaceFormsKeepTheNonceAndDropTheTag) {
  Cipher c(key_of(7));
  Bytes aad = bytes_of("manifest");

  // The in-place form expects 12 bytes of room for the nonce ahead of the plaintext, so a 12-byte
  // buffer is an empty plaintext. Sealing adds the 16-byte tag to reach 28, and opening takes it
  // off again.
  Bytes empty(12, 0);
  ASSERT_TRUE(c.seal_snapshot_in_place(aad, empty).ok());
  EXPECT_EQ(empty.size(), 28u);
  auto first12 = [](const Bytes& b) { return Bytes(b.data(), b.data() + 12); };
  Bytes nonce = first12(empty);
  ASSERT_TRUE(c.open_snapshot_in_place(aad, empty).ok());
  EXPECT_EQ(empty, nonce);

  Bytes plain = pattern(333);
  Bytes buffer(12 + plain.size(), 0);
  std::copy(plain.begin(), plain.end(), buffer.begin() + 12);
  ASSERT_TRUE(c.seal_snapshot_in_place(aad, buffer).ok());
  EXPECT_EQ(buffer.size(), 12 + plain.size() + 16);
  EXPECT_EQ(c.open_snapshot(aad, buffer).value(), plain) << "the in-place seal opens by copy";
  Bytes nonce2 = first12(buffer);
  ASSERT_TRUE(c.open_snapshot_in_place(aad, buffer).ok());
  // 333 bytes of plaintext make a buffer of 345, which is 361 once sealed and 345 again after
  // opening, with the plaintext still starting at offset 12.
  ASSERT_EQ(buffer.size(), 12 + plain.size());
  EXPECT_EQ(first12(buffer), nonce2);
  EXPECT_EQ(Bytes(buffer.begin() + 12, buffer.end()), plain);

  // Eleven bytes cannot hold the nonce; the refusal must leave the buffer's size as it was.
  Bytes too_short(11, 0);
  auto r = c.seal_snapshot_in_place(aad, too_short);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, EINVAL);
  EXPECT_EQ(too_short.size(), 11u);
}

TEST(PresenceNames, FixedSizeAndBoundToTheirContext) {
  Cipher c(key_of(8));
  Bytes ctx = bytes_of("file 7f3a");
  std::string longest(255, 'n');

  auto sealed = c.seal_presence_name(ctx, longest);
  ASSERT_TRUE(sealed.has_value());
  // The longest name and the empty one below both seal to 284 bytes, so the sealed size tells
  // nothing of the name's length.
  EXPECT_EQ(sealed->size(), 284u);
  EXPECT_EQ(c.open_presence_name(ctx, *sealed), longest);
  EXPECT_FALSE(c.seal_presence_name(ctx, std::string(256, 'n')).has_value());

  auto empty = c.seal_presence_name(ctx, "");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 284u);
  EXPECT_EQ(c.open_presence_name(ctx, *empty), "");

  std::string name = "Caf\xC3\xA9 plan.key";
  auto a = c.seal_presence_name(ctx, name);
  EXPECT_EQ(a, c.seal_presence_name(ctx, name)) << "equal names under equal contexts seal alike";
  EXPECT_NE(a, c.seal_presence_name(bytes_of("file 7f3b"), name));
  EXPECT_EQ(c.open_presence_name(ctx, *a), name);

  EXPECT_FALSE(c.open_presence_name(bytes_of("file 7f3b"), *a).has_value());
  EXPECT_FALSE(Cipher(key_of(9)).open_presence_name(ctx, *a).has_value());
  // Only the exact sealed size is accepted, so one byte less and one byte more are both refused.
  Bytes shorter(a->begin(), a->end() - 1);
  Bytes longer = *a;
  longer.push_back(0);
  EXPECT_FALSE(c.open_presence_name(ctx, shorter).has_value());
  EXPECT_FALSE(c.open_presence_name(ctx, longer).has_value());
  Bytes damaged = *a;
  damaged[100] ^= 1;
  EXPECT_FALSE(c.open_presence_name(ctx, damaged).has_value());

  // Sealing takes any bytes within the length limit; the UTF-8 check comes on opening.
  auto not_text = c.seal_presence_name(ctx, "\xFF\xFE");
  ASSERT_TRUE(not_text.has_value());
  EXPECT_FALSE(c.open_presence_name(ctx, *not_text).has_value()) << "a name that is not UTF-8 reads as nothing";
}

TEST(PublicValues, LowercaseHexOfFixedWidthAndPerDrive) {
  Cipher a(key_of(10));
  Cipher b(key_of(11));
  for (const auto& [text, width] : {std::pair{a.names_check(), 16u}, std::pair{a.snapshot_namespace(), 32u}}) {
    EXPECT_EQ(text.size(), width);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
  }
  EXPECT_NE(a.names_check(), b.names_check());
  EXPECT_NE(a.snapshot_namespace(), b.snapshot_namespace());
  // A separate Cipher with the same key must give the same value, since the value depends on the
  // key alone.
  EXPECT_EQ(a.names_check(), Cipher(key_of(10)).names_check());
}

}  // namespace
}  // namespace pelk::cipher
