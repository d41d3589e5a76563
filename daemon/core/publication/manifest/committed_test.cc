// Committed rows: their encoding, strict decoding, sealed length, content digest and sealing.
#include "daemon/core/publication/manifest/committed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/core/publication/manifest/sealing.h"

namespace pelk::manifest {
namespace {

// Both ids are 32 characters long, which the expected lengths in the tests count on: 36 bytes each
// with the length field.
const std::string kFile = "0123456789abcdef0123456789abcdef";
const std::string kFolder(32, '0');
const std::string kPack = "c/me/p/" + std::string(64, 'e');

Hash hash_of_byte(uint8_t n) {
  Hash h{};
  h.fill(n);
  return h;
}

// Overwrites a count inside an already encoded row, in the encoding's byte order; at() throws if
// the offset lies outside the buffer.
void put_le32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// The tests pick rows by position: 0 is the row with no lists, 3 the one with packs and blocks.
// Keep those places when adding a sample.
std::vector<CommittedRow> sample_rows() {
  CommittedRow empty{.public_id = kFile, .version = 0, .parent_public_id = kFolder, .name = "a"};
  CommittedRow folder{.public_id = kFile, .version = 7, .parent_public_id = kFolder, .name = "Fotos", .dir = true,
                      .mtime = 1700000000000};
  CommittedRow streams = empty;
  streams.version = 2;
  streams.streams = {{"com.apple.ResourceFork", std::vector<uint8_t>(100, 1)}, {"tags", {}}};
  CommittedRow blocks{.public_id = kFile, .version = 3, .parent_public_id = kFolder, .name = "mix.wav", .size = 30,
                      .mtime = 9};
  blocks.packs = {kPack, "c/other/p/" + std::string(64, '1')};
  // The blocks alternate between the packs, 0, 1, 0, and the third starts at offset 38, where the
  // first one's 38 sealed bytes end.
  blocks.blocks = {CommittedBlock{0, 0, hash_of_byte(1), 10, 0, 0, 38},
                   CommittedBlock{1, 10, hash_of_byte(2), 10, 1, 512, 38},
                   CommittedBlock{2, 20, hash_of_byte(3), 10, 0, 38, 38}};
  CommittedRow extremes{.public_id = "", .version = UINT64_MAX, .parent_public_id = "", .name = "",
                        .size = UINT64_MAX, .mtime = UINT64_MAX};
  // One pack, even with an empty name, is needed here, because a block at position 0 decodes only
  // if the list has an entry.
  extremes.packs = {""};
  extremes.blocks = {CommittedBlock{UINT32_MAX, UINT64_MAX, hash_of_byte(0xff), UINT32_MAX, 0, UINT64_MAX, UINT32_MAX}};
  return {empty, folder, streams, blocks, extremes};
}

TEST(CommittedRows, EveryRowRoundTripsAndItsLengthsAreKnownWithoutEncoding) {
  const cipher::Cipher cipher(cipher::Key{7});
  for (const CommittedRow& row : sample_rows()) {
    std::vector<uint8_t> bytes = encode_committed(row);
    EXPECT_EQ(bytes.size(), encoded_len(row)) << row.name;
    // Holds because the vector starts empty, is reserved once and never outgrows that; a length
    // computed too high would leave spare capacity here.
    EXPECT_EQ(bytes.capacity(), bytes.size()) << "the encoder reserves the exact length";
    auto back = decode_committed(bytes);
    ASSERT_TRUE(back.has_value()) << row.name;
    EXPECT_EQ(*back, row);

    std::vector<uint8_t> into = {9, 9};
    encode_committed_into(row, into);
    EXPECT_EQ(std::vector<uint8_t>(into.begin() + 2, into.end()), bytes) << "appended after what was there";

    auto sealed = seal_committed(cipher, "drv/", row);
    ASSERT_TRUE(sealed.ok());
    EXPECT_EQ(sealed->size(), sealed_len(row)) << row.name;
  }
  // 118 bytes: the fixed part, two ids and a one-letter name.
  EXPECT_EQ(encoded_len(sample_rows()[0]), 53u + 32 + 32 + 1);
}

TEST(CommittedRows, ADefectiveEncodingGivesNoRow) {
  const CommittedRow row = sample_rows()[3];
  const std::vector<uint8_t> bytes = encode_committed(row);
  // magic, public id, version, folder's public id, name, dir, size, mtime; no streams.
  const size_t streams_at = 4 + 36 + 8 + 36 + 4 + row.name.size() + 1 + 8 + 8;
  // For this row streams_at is 112, packs_at 116 and blocks_at 273, and the whole encoding is 469
  // bytes.
  const size_t packs_at = streams_at + 4;
  const size_t blocks_at = packs_at + 4 + 2 * 4 + row.packs[0].size() + row.packs[1].size();
  // Stops the test if the layout has moved, since the cases below would otherwise patch the wrong
  // bytes.
  ASSERT_EQ(bytes.size(), blocks_at + 4 + 3 * 64);

  auto with = [&](auto change) {
    std::vector<uint8_t> b = bytes;
    change(b);
    return b;
  };
  // The encoder writes texts and pack positions unchecked, so these three rows give encodings with
  // correct lengths and one bad value each for the decoder to refuse.
  CommittedRow bad_name = row;
  bad_name.name = "\xc0\xaf";  // an overlong "/"
  CommittedRow bad_pack = row;
  bad_pack.packs[1] = "c/\x80/p";
  CommittedRow out_of_range = row;
  out_of_range.blocks[2].pack = 2;

  // The count cases fail before any item of that list is read: four blocks need 256 bytes and only
  // 192 are left.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a trailing byte", with([](auto& b) { b.push_back(0); })},
      {"another magic", with([](auto& b) { b[0] = 'X'; })},
      {"only the magic", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)},
      {"one block more than there is", with([&](auto& b) { put_le32(b, blocks_at, 4); })},
      {"a block count of 2^32 - 1", with([&](auto& b) { put_le32(b, blocks_at, UINT32_MAX); })},
      {"a pack count of 2^32 - 1", with([&](auto& b) { put_le32(b, packs_at, UINT32_MAX); })},
      {"a stream count of 2^32 - 1", with([&](auto& b) { put_le32(b, streams_at, UINT32_MAX); })},
      {"a block's pack out of range", encode_committed(out_of_range)},
      {"a name that is not UTF-8", encode_committed(bad_name)},
      {"a pack name that is not UTF-8", encode_committed(bad_pack)},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode_committed(c.bytes).has_value()) << c.what;

  // Every shorter prefix, from 0 to 468 bytes, has to fail, wherever the cut falls.
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(decode_committed(std::span<const uint8_t>(bytes.data(), n)).has_value()) << "cut to " << n;
  }
}

TEST(CommittedRows, TheContentDigestIgnoresOnlyTheVersion) {
  CommittedRow v1 = sample_rows()[3];
  v1.version = 1;
  CommittedRow v2 = v1;
  v2.version = 2;
  EXPECT_EQ(content_digest(v1), content_digest(v2));
  // Shows that the versions do reach the encoding, so the equal digests come from writing 0 in
  // their place.
  EXPECT_NE(encode_committed(v1), encode_committed(v2));
  CommittedRow moved = v1;
  // A block's place in its pack counts as content, even though its hash and length stay the same.
  moved.blocks[0].offset += 1;
  EXPECT_NE(content_digest(moved), content_digest(v1));
}

TEST(CommittedRows, ASealedRowOpensOnlyAsTheVersionOfTheFileItWasSealedFor) {
  const cipher::Cipher cipher(cipher::Key{1, 2, 3});
  CommittedRow row = sample_rows()[3];
  auto sealed = seal_committed(cipher, "drv/", row);
  ASSERT_TRUE(sealed.ok());
  EXPECT_EQ(committed_aad("drv/", kFile, 3), "pelk committed manifest/drv/" + kFile + "/v3");

  auto opened = open_committed(cipher, "drv/", kFile, 3, *sealed);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, row);

  const cipher::Cipher other(cipher::Key{9});
  std::vector<uint8_t> tampered = *sealed;
  // Index 20 is past the 12-byte nonce, so the flipped bit lies in the encrypted record.
  tampered[20] ^= 1;
  // Each case holds references to a cipher and to bytes, so those have to be locals that outlive
  // the loop.
  struct Case {
    const char* what;
    const cipher::Cipher& cipher;
    std::string prefix;
    std::string public_id;
    uint64_t version;
    const std::vector<uint8_t>& bytes;
  } cases[] = {
      {"another public id", cipher, "drv/", "fedcba9876543210fedcba9876543210", 3, *sealed},
      {"another version", cipher, "drv/", kFile, 4, *sealed},
      {"another prefix", cipher, "other/", kFile, 3, *sealed},
      {"the prefix without its slash", cipher, "drv", kFile, 3, *sealed},
      {"another drive key", other, "drv/", kFile, 3, *sealed},
      {"a changed byte", cipher, "drv/", kFile, 3, tampered},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(open_committed(c.cipher, c.prefix, c.public_id, c.version, c.bytes).has_value()) << c.what;
  }

  // Sealed under the associated data of version 3, but carrying another version inside.
  CommittedRow lying = row;
  lying.version = 4;
  std::vector<uint8_t> plain = encode_committed(lying);
  const std::string aad = committed_aad("drv/", kFile, 3);
  // seal_committed takes no version apart from the row's, so the mismatch is made by sealing
  // directly. The associated data matches what is asked for below, and only the version inside the
  // row differs.
  auto forged = cipher.seal_snapshot(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(aad.data()), aad.size()),
                                     plain);
  ASSERT_TRUE(forged.ok());
  EXPECT_FALSE(open_committed(cipher, "drv/", kFile, 3, *forged).has_value());
}

}  // namespace
}  // namespace pelk::manifest
