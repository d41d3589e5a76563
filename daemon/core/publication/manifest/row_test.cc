#include "daemon/core/publication/manifest/row.h"

#include <blake3.h>
#include <gtest/gtest.h>

#include <cstring>

namespace pelk::manifest {
namespace {

uint64_t le64(const std::vector<uint8_t>& b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b.at(at + i);
  return v;
}
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b.at(at + i);
  return v;
}

Hash blake3_of(const void* p, size_t n) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, p, n);
  Hash out{};
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

TEST(ManifestEncoding, FixedFieldsSitAtTheirOffsets) {
  ManifestRow row{.id = 26, .parent = 3, .name = "notes.txt", .dir = false, .size = 4096, .pinned = true,
                  .mtime = 1700000000123, .displaced = std::nullopt, .generation = 7};
  std::vector<uint8_t> body = encode(row);
  ASSERT_EQ(body.size(), 66u + row.name.size());
  EXPECT_EQ(std::memcmp(body.data(), "FIM1", 4), 0);
  EXPECT_EQ(le64(body, 4), 26u);
  EXPECT_EQ(le64(body, 12), 3u);
  EXPECT_EQ(body[20], 0);
  EXPECT_EQ(body[21], 1);
  EXPECT_EQ(le64(body, 22), 4096u);
  EXPECT_EQ(le64(body, 30), 1700000000123u);
  EXPECT_EQ(le64(body, 38), kLive) << "a live row writes the absent marker";
  EXPECT_EQ(le64(body, 46), 7u);
  EXPECT_EQ(le32(body, 54), row.name.size());
  EXPECT_EQ(std::string(body.begin() + 58, body.begin() + 58 + 9), "notes.txt");
  EXPECT_EQ(le32(body, 67), 0u);  // streams
  EXPECT_EQ(le32(body, 71), 0u);  // blocks

  row.displaced = 0;
  EXPECT_EQ(le64(encode(row), 38), 0u) << "a row displaced at time 0 keeps 0";
}

TEST(ManifestEncoding, StreamsAndBlocksFollowTheName) {
  Hash h{};
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(i);
  ManifestRow row{.id = 1, .parent = 0, .name = "a", .size = 10};
  row.streams = {{"s", {0xAA, 0xBB}}};
  row.blocks = {ManifestBlock{.idx = 0, .byte_offset = 0, .hash = h, .len = 6, .location = std::nullopt},
                ManifestBlock{.idx = 1, .byte_offset = 6, .hash = h, .len = 4,
                              .location = BlockLocation{"k/p", 40, 32}}};
  std::vector<uint8_t> b = encode(row);
  size_t at = 54 + 4 + 1;
  EXPECT_EQ(le32(b, at), 1u);
  EXPECT_EQ(le32(b, at + 4), 1u);
  EXPECT_EQ(b[at + 8], 's');
  EXPECT_EQ(le32(b, at + 9), 2u);
  EXPECT_EQ(b[at + 13], 0xAA);
  EXPECT_EQ(b[at + 14], 0xBB);
  at += 15;
  EXPECT_EQ(le32(b, at), 2u);
  at += 4;
  // First block: 45 fixed bytes and a zero flag.
  EXPECT_EQ(le32(b, at), 0u);
  EXPECT_EQ(b[at + 12], 0);
  EXPECT_EQ(b[at + 43], 31);
  EXPECT_EQ(le32(b, at + 44), 6u);
  EXPECT_EQ(b[at + 48], 0);
  at += 49;
  EXPECT_EQ(le32(b, at), 1u);
  EXPECT_EQ(le64(b, at + 4), 6u);
  EXPECT_EQ(b[at + 48], 1);
  EXPECT_EQ(le32(b, at + 49), 3u);
  EXPECT_EQ(std::string(b.begin() + at + 53, b.begin() + at + 56), "k/p");
  EXPECT_EQ(le64(b, at + 56), 40u);
  EXPECT_EQ(le32(b, at + 64), 32u);
  EXPECT_EQ(b.size(), at + 68) << "nothing follows the last block";
}

TEST(ManifestDigest, MissingRowAndChangedRows) {
  EXPECT_EQ(digest_of(std::nullopt), blake3_of("pelkos manifest: no row", 23));

  ManifestRow row{.id = 4, .parent = 0, .name = "f", .size = 1, .mtime = 5};
  std::vector<uint8_t> body = encode(row);
  EXPECT_EQ(digest_of(row), blake3_of(body.data(), body.size()));

  // Every field a manifest carries moves the digest.
  std::vector<ManifestRow> changed(7, row);
  changed[0].name = "g";
  changed[1].pinned = true;
  changed[2].displaced = 99;
  changed[3].generation = 1;
  changed[4].streams = {{"x", {}}};
  changed[5].blocks = {ManifestBlock{.idx = 0, .len = 1}};
  changed[6].blocks = {ManifestBlock{.idx = 0, .len = 1, .location = BlockLocation{"k", 0, 29}}};
  for (size_t i = 0; i < changed.size(); ++i) {
    EXPECT_NE(digest_of(changed[i]), digest_of(row)) << "case " << i;
  }
  EXPECT_NE(digest_of(changed[5]), digest_of(changed[6])) << "a block's location is part of the row";
}

}  // namespace
}  // namespace pelk::manifest
