/*
 * Pins the FIM1 body byte by byte, then checks the digest and the decoder against it. The layout
 * tests use literal offsets and their own little-endian readers, so a change made to encoder and
 * decoder alike still shows. The decoding tests start from a shared set of sample rows: each must
 * round-trip, and one of them is damaged in many ways and must then give no row.
 */
#include "daemon/core/publication/manifest/row.h"

#include <blake3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace pelk::manifest {
namespace {

// Builds the value from the highest byte down, so the result does not depend on the host. at()
// throws if the body is too short, where operator[] would read past the end.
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

// Calls BLAKE3 directly instead of digest_of, so the expected digests come from a separate path.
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
  // An ASSERT, because the unchecked indexing below relies on the length. The 9-byte name makes it
  // 75: the name fills 58 to 66, the stream count starts at 67 and the block count at 71.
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
  // Each hash byte equals its position, so finding 0 at the first place and 31 at the last proves
  // that the hash is neither shifted nor reversed.
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(i);
  ManifestRow row{.id = 1, .parent = 0, .name = "a", .size = 10};
  row.streams = {{"s", {0xAA, 0xBB}}};
  row.blocks = {ManifestBlock{.idx = 0, .byte_offset = 0, .hash = h, .len = 6, .location = std::nullopt},
                ManifestBlock{.idx = 1, .byte_offset = 6, .hash = h, .len = 4,
                              .location = BlockLocation{"k/p", 40, 32}}};
  std::vector<uint8_t> b = encode(row);
  // Skips the fixed fields, the name's length and the one-byte name, to land on the stream count
  // at 59.
  size_t at = 54 + 4 + 1;
  EXPECT_EQ(le32(b, at), 1u);
  EXPECT_EQ(le32(b, at + 4), 1u);
  EXPECT_EQ(b[at + 8], 's');
  EXPECT_EQ(le32(b, at + 9), 2u);
  EXPECT_EQ(b[at + 13], 0xAA);
  EXPECT_EQ(b[at + 14], 0xBB);
  // The stream section took 15 bytes: count 4, name length 4, name 1, data length 4, data 2.
  at += 15;
  EXPECT_EQ(le32(b, at), 2u);
  at += 4;
  // First block: 45 fixed bytes and a zero flag.
  EXPECT_EQ(le32(b, at), 0u);
  // The hash follows the 4-byte index and the 8-byte offset, so it fills bytes 12 to 43 of the
  // block.
  EXPECT_EQ(b[at + 12], 0);
  EXPECT_EQ(b[at + 43], 31);
  EXPECT_EQ(le32(b, at + 44), 6u);
  EXPECT_EQ(b[at + 48], 0);
  at += 49;
  EXPECT_EQ(le32(b, at), 1u);
  EXPECT_EQ(le64(b, at + 4), 6u);
  EXPECT_EQ(b[at + 48], 1);
  // After the flag come the key length at 49, the key at 53, the offset at 56 and the sealed
  // length at 64, which ends the block at 68.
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
  // A stream without data still counts: the stream count goes from 0 to 1 and the name is written.
  changed[4].streams = {{"x", {}}};
  changed[5].blocks = {ManifestBlock{.idx = 0, .len = 1}};
  changed[6].blocks = {ManifestBlock{.idx = 0, .len = 1, .location = BlockLocation{"k", 0, 29}}};
  for (size_t i = 0; i < changed.size(); ++i) {
    EXPECT_NE(digest_of(changed[i]), digest_of(row)) << "case " << i;
  }
  EXPECT_NE(digest_of(changed[5]), digest_of(changed[6])) << "a block's location is part of the row";
}


// Consecutive bytes starting at n, wrapping past 255, so that different n give different hashes.
Hash hash_of_byte(uint8_t n) {
  Hash h{};
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(n + i);
  return h;
}

// Overwrites four bytes in place. The body keeps its length, so a count or length patched this way
// disagrees with the bytes that follow it.
void put_le32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// Rows covering every field of the body: the empty row, streams, blocks with and without
// locations, displaced absent and at 0, the extremes of the integers.
std::vector<ManifestRow> sample_rows() {
  ManifestRow empty{.id = 26, .parent = 0, .name = "notes.txt", .size = 0, .mtime = 1700000000123};
  ManifestRow nameless{.id = 1, .parent = 0, .name = ""};
  ManifestRow folder{.id = 2, .parent = 0, .name = "Résumés", .dir = true, .pinned = true, .displaced = 0,
                     .generation = 3};
  ManifestRow streams = empty;
  streams.streams = {{"com.apple.FinderInfo", std::vector<uint8_t>(32, 0x7f)}, {"empty", {}}, {"ü", {0x00}}};
  ManifestRow blocks{.id = 9, .parent = 2, .name = "film.mov", .size = 20, .mtime = 5, .displaced = 1767225600,
                     .generation = 1};
  // The last block has a location that is present but empty. It must come back as present, since
  // the flag byte decides and not the content.
  blocks.blocks = {ManifestBlock{.idx = 0, .byte_offset = 0, .hash = hash_of_byte(1), .len = 12},
                   ManifestBlock{.idx = 1, .byte_offset = 12, .hash = hash_of_byte(2), .len = 8,
                                 .location = BlockLocation{"drv/c/me/p/" + std::string(64, 'a'), 4096, 36}},
                   ManifestBlock{.idx = 2, .byte_offset = 20, .hash = hash_of_byte(3), .len = 0,
                                 .location = BlockLocation{"", 0, 0}}};
  // INT64_MAX is stored as 0x7fffffffffffffff, one below kLive, so this displaced time must not be
  // read as absent.
  ManifestRow extremes{.id = INT64_MAX, .parent = INT64_MAX - 1, .name = "x", .size = INT64_MAX, .mtime = INT64_MAX,
                       .displaced = INT64_MAX, .generation = INT64_MAX};
  extremes.streams = {{"s", {1, 2, 3}}};
  extremes.blocks = {ManifestBlock{.idx = UINT32_MAX, .byte_offset = UINT64_MAX, .hash = hash_of_byte(9),
                                   .len = UINT32_MAX,
                                   .location = BlockLocation{"k", UINT64_MAX, UINT32_MAX}}};
  // ADefectiveBodyGivesNoRow takes the row at index 4, so the one with three blocks has to stay
  // there.
  return {empty, nameless, folder, streams, blocks, extremes};
}

TEST(ManifestDecoding, EveryRowRoundTrips) {
  for (const ManifestRow& row : sample_rows()) {
    std::vector<uint8_t> body = encode(row);
    // A reserve that was too small would make the vector grow, and one too large would leave spare
    // capacity; either would show here.
    EXPECT_EQ(body.capacity(), body.size()) << "the encoder reserves the exact length";
    if (row.streams.empty() && row.blocks.empty()) {
      EXPECT_EQ(body.size(), 66u + row.name.size()) << row.name;
    }
    auto back = decode(body);
    ASSERT_TRUE(back.has_value()) << row.name;
    EXPECT_EQ(*back, row) << row.name;
  }
}

TEST(ManifestDecoding, ADefectiveBodyGivesNoRow) {
  const ManifestRow row = sample_rows()[4];  // three blocks, the last two located
  const std::vector<uint8_t> body = encode(row);
  // The name "film.mov" puts the stream count at 66. The row has no streams, so the block count
  // follows at once, at 70.
  const size_t streams_at = 58 + row.name.size();
  const size_t blocks_at = streams_at + 4;
  ASSERT_TRUE(decode(body).has_value());

  auto with = [&](auto change) {
    std::vector<uint8_t> b = body;
    change(b);
    return b;
  };
  ManifestRow bad_name = row;
  // 0xC3 opens a two-byte UTF-8 sequence that never finishes, and 0xFF below occurs nowhere in
  // UTF-8. The encoder does not check texts, which is why it can be used to build these bodies.
  bad_name.name = "caf\xc3";
  ManifestRow bad_stream = row;
  bad_stream.streams = {{"\xff", {}}};
  ManifestRow bad_okey = row;
  bad_okey.blocks[1].location->okey = "drv/\xed\xa0\x80";  // an encoded surrogate

  // Two kinds of wrong count are covered. Four blocks need at least 196 bytes and 254 follow, so
  // that count looks possible and the fault is met on reading a fourth block. A count of 2^32 - 1
  // can never fit.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a trailing byte", with([](auto& b) { b.push_back(0); })},
      {"the last byte missing", with([](auto& b) { b.pop_back(); })},
      {"another magic", with([](auto& b) { b[3] = '2'; })},
      {"shorter than the fixed fields", std::vector<uint8_t>(body.begin(), body.begin() + 53)},
      {"a name longer than the body", with([&](auto& b) { put_le32(b, 54, 1u << 20); })},
      {"one block more than there is", with([&](auto& b) { put_le32(b, blocks_at, 4); })},
      {"a block count of 2^32 - 1", with([&](auto& b) { put_le32(b, blocks_at, UINT32_MAX); })},
      {"a stream count of 2^32 - 1", with([&](auto& b) { put_le32(b, streams_at, UINT32_MAX); })},
      {"a name that is not UTF-8", encode(bad_name)},
      {"a stream name that is not UTF-8", encode(bad_stream)},
      {"an object key that is not UTF-8", encode(bad_okey)},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode(c.bytes).has_value()) << c.what;

  // No strict prefix may pass, the empty one included: the counts and lengths written earlier
  // promise bytes that the cut has removed.
  for (size_t n = 0; n < body.size(); ++n) {
    EXPECT_FALSE(decode(std::span<const uint8_t>(body.data(), n)).has_value()) << "cut to " << n << " bytes";
  }
}

TEST(ManifestDecoding, AStreamCountIsCheckedBeforeAnyStreamIsRead) {
  // 1000 streams need at least 8000 bytes; 7999 bytes of well-formed empty streams follow.
  ManifestRow row{.id = 1, .parent = 0, .name = "f"};
  std::vector<uint8_t> body = encode(row);
  // Drops the row's own stream and block counts, 8 bytes in all, so that the forged count takes
  // their place right after the name.
  body.resize(58 + 1);  // up to the end of the name
  body.insert(body.end(), {0xe8, 0x03, 0x00, 0x00});  // 1000
  // Eight zero bytes read as one stream with two zero lengths, so 7999 of them hold 999 whole
  // streams and 7 bytes of another.
  body.resize(body.size() + 7999, 0);
  EXPECT_FALSE(decode(body).has_value());
}

}  // namespace
}  // namespace pelk::manifest
