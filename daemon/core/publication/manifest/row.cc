/*
 * Turns a manifest row into its FIM1 body and back, and hashes that body to give the row's digest.
 * Encoding first computes the exact length, then appends the fields through a small byte writer;
 * decoding takes them in the same order through a Cursor and gives up at the first defect. The
 * digest is taken over the encoded bytes, so a change to the layout changes the digests of rows as
 * well. The length calculation, the encoder and the decoder must be changed together.
 */
#include "daemon/core/publication/manifest/row.h"

#include "daemon/core/publication/manifest/cursor.h"

#include <blake3.h>

#include <cstring>
#include <string_view>

namespace pelk::manifest {
namespace {

class Writer {
 public:
  explicit Writer(size_t reserve) { out_.reserve(reserve); }
  void u8(uint8_t v) { out_.push_back(v); }
  void u32(uint32_t v) {
    // Shifting puts the low byte first whatever the host's byte order: 0x01020304 is appended as
    // 04 03 02 01.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  // The length counts bytes, not characters: "ü" is written with length 2.
  void text(std::string_view s) {
    u32(static_cast<uint32_t>(s.size()));
    raw(s.data(), s.size());
  }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

// The 54 fixed bytes are the magic (4), id and parent (16), two flags (2), and size, mtime,
// displaced and generation (32). Three 32-bit numbers follow: name length, stream count and block
// count. A row with no streams or blocks thus takes 66 bytes plus its name.
size_t encoded_len(const ManifestRow& row) {
  size_t n = 54 + 4 + row.name.size() + 4 + 4;
  for (const Stream& s : row.streams) n += 8 + s.first.size() + s.second.size();
  for (const ManifestBlock& b : row.blocks) {
    // Index 4, offset 8, hash 32, length 4 and location flag 1 make 49. A location adds a 4-byte
    // key length, the key, and 12 bytes for offset and sealed length.
    n += 49;
    if (b.location) n += 4 + b.location->okey.size() + 12;
  }
  return n;
}

}  // namespace

std::vector<uint8_t> encode(const ManifestRow& row) {
  Writer w(encoded_len(row));
  w.raw("FIM1", 4);
  w.u64(static_cast<uint64_t>(row.id));
  w.u64(static_cast<uint64_t>(row.parent));
  w.u8(row.dir ? 1 : 0);
  w.u8(row.pinned ? 1 : 0);
  w.u64(static_cast<uint64_t>(row.size));
  w.u64(static_cast<uint64_t>(row.mtime));
  // kLive has the bit pattern of the smallest int64, so that one value is reserved for "not
  // displaced". Time 0 stays a real time.
  w.u64(row.displaced ? static_cast<uint64_t>(*row.displaced) : kLive);
  w.u64(static_cast<uint64_t>(row.generation));
  w.text(row.name);
  w.u32(static_cast<uint32_t>(row.streams.size()));
  for (const Stream& s : row.streams) {
    w.text(s.first);
    w.u32(static_cast<uint32_t>(s.second.size()));
    w.raw(s.second.data(), s.second.size());
  }
  w.u32(static_cast<uint32_t>(row.blocks.size()));
  for (const ManifestBlock& b : row.blocks) {
    w.u32(b.idx);
    w.u64(b.byte_offset);
    w.raw(b.hash.data(), b.hash.size());
    w.u32(b.len);
    w.u8(b.location ? 1 : 0);
    if (b.location) {
      w.text(b.location->okey);
      w.u64(b.location->offset);
      w.u32(b.location->sealed_len);
    }
  }
  return w.take();
}

std::optional<ManifestRow> decode(std::span<const uint8_t> body) {
  // The length test comes first so that memcmp has four bytes to read. A body of exactly 54 bytes
  // passes here and fails later, at the missing name length.
  if (body.size() < 54 || std::memcmp(body.data(), "FIM1", 4) != 0) return std::nullopt;
  Cursor c(body.subspan(4));
  ManifestRow row;
  // Declarators in one declaration are evaluated left to right, so these reads follow the order
  // encode wrote. Reordering them would swap fields without an error.
  auto id = c.u64(), parent = c.u64();
  auto dir = c.u8(), pinned = c.u8();
  auto size = c.u64(), mtime = c.u64(), displaced = c.u64(), generation = c.u64();
  auto name = c.str();
  if (!id || !parent || !dir || !pinned || !size || !mtime || !displaced || !generation || !name) return std::nullopt;
  row.id = static_cast<int64_t>(*id);
  row.parent = static_cast<int64_t>(*parent);
  row.dir = *dir != 0;
  row.pinned = *pinned != 0;
  row.size = static_cast<int64_t>(*size);
  row.mtime = static_cast<int64_t>(*mtime);
  if (*displaced != kLive) row.displaced = static_cast<int64_t>(*displaced);
  row.generation = static_cast<int64_t>(*generation);
  row.name = std::move(*name);

  auto streams = c.streams();
  if (!streams) return std::nullopt;
  row.streams = std::move(*streams);

  // Each block is at least its 48 fixed bytes and the location flag.
  auto blocks = c.count(49);
  if (!blocks) return std::nullopt;
  // The count has already been checked against the bytes that remain, so a tiny body claiming 2^32
  // - 1 blocks is refused before memory is reserved for them.
  row.blocks.reserve(*blocks);
  for (uint32_t i = 0; i < *blocks; ++i) {
    ManifestBlock b;
    auto idx = c.u32();
    auto byte_offset = c.u64();
    auto hash = c.hash();
    auto len = c.u32();
    auto located = c.u8();
    if (!idx || !byte_offset || !hash || !len || !located) return std::nullopt;
    b.idx = *idx;
    b.byte_offset = *byte_offset;
    b.hash = *hash;
    b.len = *len;
    if (*located != 0) {
      auto okey = c.str();
      if (!okey) return std::nullopt;
      auto offset = c.u64();
      auto sealed_len = c.u32();
      if (!offset || !sealed_len) return std::nullopt;
      b.location = BlockLocation{std::move(*okey), *offset, *sealed_len};
    }
    row.blocks.push_back(std::move(b));
  }
  // A block count lowered from 3 to 2 would decode cleanly up to here; the unread third block is
  // what gives it away.
  if (!c.at_end()) return std::nullopt;
  return row;
}

Hash digest_of(const std::optional<ManifestRow>& row) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  if (row) {
    std::vector<uint8_t> body = encode(*row);
    blake3_hasher_update(&h, body.data(), body.size());
  } else {
    // strlen leaves out the terminating zero, so 23 bytes are hashed. They do not begin with
    // "FIM1", so they are never equal to an encoded row.
    blake3_hasher_update(&h, kNoRow, std::strlen(kNoRow));
  }
  Hash out{};
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

}  // namespace pelk::manifest
