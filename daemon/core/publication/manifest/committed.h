// One file version as it is published ("FIC1"): the file and its folder by public id, the version,
// the committed packs its blocks live in, each named once, and the block map referring to them by
// position. Also the digest of its content, which ignores the version, and its sealed length, which
// is computed from the row's lengths without encoding it.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daemon/core/publication/manifest/row.h"

namespace pelk::manifest {

struct CommittedBlock {
  uint32_t idx = 0;
  uint64_t byte_offset = 0;
  Hash hash{};
  uint32_t len = 0;
  uint32_t pack = 0;  // position in CommittedRow::packs
  uint64_t offset = 0;
  uint32_t sealed_len = 0;
  bool operator==(const CommittedBlock&) const = default;
};

struct CommittedRow {
  std::string public_id;
  uint64_t version = 0;
  std::string parent_public_id;
  std::string name;
  bool dir = false;
  uint64_t size = 0;
  uint64_t mtime = 0;                  // unix milliseconds
  std::vector<Stream> streams;         // as the row has them, ordered by name
  std::vector<std::string> packs;      // relative committed pack names, in order of first use
  std::vector<CommittedBlock> blocks;  // in the row's order
  bool operator==(const CommittedRow&) const = default;
};

// What sealing adds to a record: a 12-byte nonce before it and a 16-byte tag after it.
inline constexpr uint64_t kSealOverhead = 28;

// The exact length of the row's FIC1 encoding.
uint64_t encoded_len(const CommittedRow& row);
// The length of the row once sealed: its encoding and the sealing overhead.
uint64_t sealed_len(const CommittedRow& row);

std::vector<uint8_t> encode_committed(const CommittedRow& row);
// Appends the encoding to `out`, growing it once by the exact length.
void encode_committed_into(const CommittedRow& row, std::vector<uint8_t>& out);
// The row, or nothing for bytes with any defect: another magic, a count the remaining bytes cannot
// hold, a text that is not UTF-8, a block whose pack is not in the pack list, trailing bytes.
std::optional<CommittedRow> decode_committed(std::span<const uint8_t> bytes);

// BLAKE3 of the encoding with the version written as 0: equal for two versions of equal content.
Hash content_digest(const CommittedRow& row);

}  // namespace pelk::manifest
