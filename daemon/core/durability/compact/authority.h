// The compaction authority: who still refers to a pack, switching those references to a
// compacted pack, and where the ranges of compacted packs went.
//
// Thread-safety: plain values; an Authority is used by one worker thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace pelk::compact {

// A byte range of a pack: (offset, length).
using Range = std::pair<uint64_t, uint32_t>;

// Where ranges of a compacted pack now live. The new pack holds the ranges concatenated in order.
struct Relocation {
  std::string old_pack;  // the pack key the ranges left
  std::string new_pack;  // the pack key they went to
  std::vector<Range> ranges;
  bool operator==(const Relocation&) const = default;
};

// One published version that uses a pack.
struct Reference {
  std::string file_key;
  uint64_t version = 0;
  std::string manifest_key;
  bool operator==(const Reference&) const = default;
};

// One version to switch: (file key, version).
using Version = std::pair<std::string, uint64_t>;

// The answer to a switch: switched (no reason), or refused with the reason.
struct SwitchOutcome {
  std::optional<std::string> refused;
  bool switched() const { return !refused.has_value(); }
};

class Authority {
 public:
  virtual ~Authority() = default;
  virtual Result<std::vector<Reference>, std::string> references(const std::string& pack) = 0;
  // `switch` is a keyword, hence the name.
  virtual Result<SwitchOutcome, std::string> switch_pack(const std::string& old_pack,
                                                         const std::string& new_pack,
                                                         const std::vector<Range>& ranges,
                                                         const std::vector<Version>& versions) = 0;
  virtual Result<std::vector<Relocation>, std::string> relocations(
      const std::vector<std::string>& packs) = 0;
};

}  // namespace pelk::compact
