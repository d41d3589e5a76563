// One publication operation as it is handed to the publication authority, and the authority's
// answer to it.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pelk::outbox {

enum class Kind { Live, Tombstone };

// A byte range of a pack that the file uses: (offset, length).
using Range = std::pair<uint64_t, uint64_t>;

struct PublishRequest {
  std::string public_id;          // the file's public id
  std::string op_id;              // unique per attempt series; resent unchanged after a crash
  uint64_t expected = 0;          // the version this publication builds on
  Kind kind = Kind::Live;
  uint64_t incarnation = 1;       // the feed incarnation the op was built under
  std::vector<uint8_t> manifest;  // the sealed manifest (empty for a tombstone)
  std::vector<std::string> packs;  // object keys of the packs holding the file's blocks
  std::vector<std::vector<Range>> ranges;  // per pack, in the order of packs (or none at all)
};

// Largest manifest and most packs of a live publication.
inline constexpr uint64_t kMaxManifestBytes = 805306368;
inline constexpr uint64_t kMaxPacks = 131072;

struct Accepted {
  uint64_t version = 0;
  std::optional<std::string> manifest_key;
  bool replayed = false;  // the authority had already accepted this same op
  bool operator==(const Accepted&) const = default;
};
struct Conflict {
  uint64_t version = 0;  // the version that won
  bool operator==(const Conflict&) const = default;
};
struct Fenced {
  uint64_t incarnation = 0;  // the feed moved to this incarnation
  bool operator==(const Fenced&) const = default;
};
struct Missing {
  std::vector<std::string> packs;  // pack keys the authority lacks
  bool operator==(const Missing&) const = default;
};
struct Promoting {
  uint64_t promoted = 0;  // packs promoted so far, counted from the start of the request's packs
  uint64_t total = 0;
  bool operator==(const Promoting&) const = default;
};

using PublishOutcome = std::variant<Accepted, Conflict, Fenced, Missing, Promoting>;

}  // namespace pelk::outbox
