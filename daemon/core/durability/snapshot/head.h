// The sealed HEAD record that lists a drive's retained snapshot generations and vouches for each
// body's exact bytes, and the rule every reader applies to a fetched body.
//
// HEAD, sealed: nonce (12) | "pelkhed1" | count (u32, 1..40) | count x 104-byte entries | tag (16).
// Entry: generation (u64, 1..2^63-1, strictly ascending) | at (u64 unix s) | id (16) | len (u64,
// 46..16 GiB, the sealed body's size) | digest (BLAKE3 of the sealed body) | parent (the digest
// this generation was published on, zeros for a root). Little-endian throughout.
// Body, sealed: nonce (12) | "pelkidx2" | flags (0) | n (u64) | n bytes of SQLite database | tag.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store.h"

namespace pelk::snapshot {

inline constexpr uint32_t kMaxGenerations = 40;
inline constexpr uint64_t kHeadEntryBytes = 104;
inline constexpr uint64_t kHeadFetchLimit = 65536;
inline constexpr uint64_t kMinBodyBytes = 46;
inline constexpr uint64_t kMaxBodyBytes = 17'179'869'184;
inline constexpr uint64_t kMaxGeneration = 9'223'372'036'854'775'807ULL;
// nonce + "pelkidx2" + flags + n: the bytes in front of the database image in an opened body.
inline constexpr size_t kBodyHeader = 29;

// One HEAD entry. Two are equal when all six fields are: a writer recognises its own entry in a
// HEAD it reads back by that.
struct Generation {
  Digest digest{};
  Digest parent{};
  BodyId id{};
  uint64_t generation = 0;
  uint64_t at = 0;
  uint64_t len = 0;
  bool operator==(const Generation&) const = default;
};

struct Absent {};
struct Unreadable {
  std::string reason;
};
struct Present {
  std::vector<Generation> generations;  // in stored order, never empty
  std::string etag;
};
using HeadState = std::variant<Absent, Unreadable, Present>;

// The unsealed HEAD: 12 zero bytes, the magic, the count and the entries.
std::vector<uint8_t> encode_head(const std::vector<Generation>& generations);
// Absent when the store has no HEAD; Unreadable with the reason for any defect of a HEAD that
// exists (too large, not opening, wrong magic, bad count or length, entries out of order or out of
// range); any other store failure is the error.
SnapshotResult<HeadState> read_head(Store& store, std::string_view prefix, const cipher::Cipher& cipher);

// The rule every reader applies to a fetched body against its entry: exactly len bytes, the
// digest, opening under body_aad, the magic, flags 0 and n = opened length - 29. On success the
// buffer holds the nonce and the plaintext (the database image from kBodyHeader on); on refusal
// it is zeroed and false is answered.
bool check_body(std::vector<uint8_t>& sealed, const Generation& entry, const cipher::Cipher& cipher);

}  // namespace pelk::snapshot
