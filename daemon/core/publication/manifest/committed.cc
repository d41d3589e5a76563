/*
 * Turns a committed row into its FIC1 bytes and back, and measures and digests it. The helper
 * write is the one place that lays the fields out: both encoders pass it the row's own version,
 * while content_digest passes 0. encoded_len repeats that layout as arithmetic and
 * decode_committed reads it back field by field through a Cursor, so a change to the layout has to
 * be made in all three together.
 */
#include "daemon/core/publication/manifest/committed.h"

#include <blake3.h>

#include <cstring>
#include <string_view>

#include "daemon/core/publication/manifest/cursor.h"

namespace pelk::manifest {
namespace {

// Least significant byte first, whatever the host's byte order, as Cursor::u32 reads it: 26
// becomes 1a 00 00 00.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_u64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_raw(std::vector<uint8_t>& out, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}
void put_text(std::vector<uint8_t>& out, std::string_view s) {
  put_u32(out, static_cast<uint32_t>(s.size()));
  put_raw(out, s.data(), s.size());
}

// Taking the version as a parameter lets the digest write another one without copying the row.
void write(const CommittedRow& row, uint64_t version, std::vector<uint8_t>& out) {
  out.reserve(out.size() + encoded_len(row));
  put_raw(out, "FIC1", 4);
  put_text(out, row.public_id);
  put_u64(out, version);
  put_text(out, row.parent_public_id);
  put_text(out, row.name);
  out.push_back(row.dir ? 1 : 0);
  put_u64(out, row.size);
  put_u64(out, row.mtime);
  put_u32(out, static_cast<uint32_t>(row.streams.size()));
  for (const Stream& s : row.streams) {
    put_text(out, s.first);
    put_u32(out, static_cast<uint32_t>(s.second.size()));
    put_raw(out, s.second.data(), s.second.size());
  }
  // Packs go before blocks, since a decoder can check a block's pack position only once it knows
  // how many packs there are.
  put_u32(out, static_cast<uint32_t>(row.packs.size()));
  for (const std::string& p : row.packs) put_text(out, p);
  put_u32(out, static_cast<uint32_t>(row.blocks.size()));
  for (const CommittedBlock& b : row.blocks) {
    put_u32(out, b.idx);
    put_u64(out, b.byte_offset);
    put_raw(out, b.hash.data(), b.hash.size());
    put_u32(out, b.len);
    put_u32(out, b.pack);
    put_u64(out, b.offset);
    put_u32(out, b.sealed_len);
  }
}

}  // namespace

uint64_t encoded_len(const CommittedRow& row) {
  // The 53 fixed bytes are the magic (4), three text lengths (12), version, size and mtime (24),
  // the dir byte (1) and three counts (12).
  uint64_t n = 53 + row.public_id.size() + row.parent_public_id.size() + row.name.size();
  for (const Stream& s : row.streams) n += 8 + s.first.size() + s.second.size();
  for (const std::string& p : row.packs) n += 4 + p.size();
  // A block has no variable part: 4 + 8 + 32 + 4 + 4 + 8 + 4 = 64 bytes.
  return n + 64 * static_cast<uint64_t>(row.blocks.size());
}

uint64_t sealed_len(const CommittedRow& row) { return encoded_len(row) + kSealOverhead; }

std::vector<uint8_t> encode_committed(const CommittedRow& row) {
  std::vector<uint8_t> out;
  write(row, row.version, out);
  return out;
}

void encode_committed_into(const CommittedRow& row, std::vector<uint8_t>& out) { write(row, row.version, out); }

std::optional<CommittedRow> decode_committed(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "FIC1", 4) != 0) return std::nullopt;
  Cursor c(bytes.subspan(4));
  CommittedRow row;
  auto public_id = c.str();
  if (!public_id) return std::nullopt;
  auto version = c.u64();
  if (!version) return std::nullopt;
  auto parent = c.str();
  if (!parent) return std::nullopt;
  auto name = c.str();
  if (!name) return std::nullopt;
  auto dir = c.u8();
  // Declarators are evaluated left to right, so size is read before mtime, as written.
  auto size = c.u64(), mtime = c.u64();
  if (!dir || !size || !mtime) return std::nullopt;
  row.public_id = std::move(*public_id);
  row.version = *version;
  row.parent_public_id = std::move(*parent);
  row.name = std::move(*name);
  row.dir = *dir != 0;
  row.size = *size;
  row.mtime = *mtime;

  auto streams = c.streams();
  if (!streams) return std::nullopt;
  row.streams = std::move(*streams);

  // Four bytes is the least a pack name takes, its length alone, so the reserve below is bounded
  // by the bytes that remain.
  auto packs = c.count(4);
  if (!packs) return std::nullopt;
  row.packs.reserve(*packs);
  for (uint32_t i = 0; i < *packs; ++i) {
    auto pack = c.str();
    if (!pack) return std::nullopt;
    row.packs.push_back(std::move(*pack));
  }

  auto blocks = c.count(64);
  if (!blocks) return std::nullopt;
  row.blocks.reserve(*blocks);
  for (uint32_t i = 0; i < *blocks; ++i) {
    auto idx = c.u32();
    auto byte_offset = c.u64();
    auto hash = c.hash();
    auto len = c.u32();
    auto pack = c.u32();
    auto offset = c.u64();
    auto sealed = c.u32();
    if (!idx || !byte_offset || !hash || !len || !pack || !offset || !sealed) return std::nullopt;
    // Keeps every position usable as an index into packs; with an empty pack list any block is
    // refused.
    if (*pack >= row.packs.size()) return std::nullopt;
    row.blocks.push_back(CommittedBlock{*idx, *byte_offset, *hash, *len, *pack, *offset, *sealed});
  }
  if (!c.at_end()) return std::nullopt;
  return row;
}

Hash content_digest(const CommittedRow& row) {
  std::vector<uint8_t> body;
  // Name, folder, mtime and pack locations are digested too, so a rename alone changes the result.
  write(row, 0, body);
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, body.data(), body.size());
  Hash out{};
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

}  // namespace pelk::manifest
