#include "daemon/core/publication/manifest/row.h"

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
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  void text(std::string_view s) {
    u32(static_cast<uint32_t>(s.size()));
    raw(s.data(), s.size());
  }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

size_t encoded_len(const ManifestRow& row) {
  size_t n = 54 + 4 + row.name.size() + 4 + 4;
  for (const Stream& s : row.streams) n += 8 + s.first.size() + s.second.size();
  for (const ManifestBlock& b : row.blocks) {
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

Hash digest_of(const std::optional<ManifestRow>& row) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  if (row) {
    std::vector<uint8_t> body = encode(*row);
    blake3_hasher_update(&h, body.data(), body.size());
  } else {
    blake3_hasher_update(&h, kNoRow, std::strlen(kNoRow));
  }
  Hash out{};
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

}  // namespace pelk::manifest
