// One file's row as its per-file manifest carries it, the manifest body encoding ("FIM1") and its
// decoding, and the digest of a row. The digest is how a publisher proves that the row it published is still the
// row the index holds: a row that changed since gives another digest.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pelk::manifest {

using Hash = std::array<uint8_t, 32>;

// Where a block's sealed bytes lie: the pack's full object key, the offset in it, the sealed length.
struct BlockLocation {
  std::string okey;
  uint64_t offset = 0;
  uint32_t sealed_len = 0;
  bool operator==(const BlockLocation&) const = default;
};

struct ManifestBlock {
  uint32_t idx = 0;
  uint64_t byte_offset = 0;
  Hash hash{};
  uint32_t len = 0;
  std::optional<BlockLocation> location;  // none until the block has shipped
  bool operator==(const ManifestBlock&) const = default;
};

// A named stream: (name, data).
using Stream = std::pair<std::string, std::vector<uint8_t>>;

struct ManifestRow {
  int64_t id = 0;
  int64_t parent = 0;
  std::string name;
  bool dir = false;
  int64_t size = 0;
  bool pinned = false;
  int64_t mtime = 0;                 // unix milliseconds
  std::optional<int64_t> displaced;  // unix seconds; none while the row is in the namespace
  int64_t generation = 0;
  std::vector<Stream> streams;        // ordered by name
  std::vector<ManifestBlock> blocks;  // ordered by idx
  bool operator==(const ManifestRow&) const = default;
};

// The stored form of "no displaced time".
inline constexpr uint64_t kLive = 0x8000000000000000ull;
// What the digest of a missing row hashes.
inline constexpr char kNoRow[] = "pelkos manifest: no row";

// The manifest body: "FIM1", the fixed fields, the name, the streams and the block map, integers
// little-endian, texts and bytes each after their 32-bit length.
std::vector<uint8_t> encode(const ManifestRow& row);
// The row of a manifest body, or nothing for a body with any defect: too short, another magic, a
// count the remaining bytes cannot hold, a text that is not UTF-8, bytes after the last block.
std::optional<ManifestRow> decode(std::span<const uint8_t> body);

// BLAKE3 of the row's body; for no row (the file is gone), BLAKE3 of kNoRow.
Hash digest_of(const std::optional<ManifestRow>& row);

}  // namespace pelk::manifest
