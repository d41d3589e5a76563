// The generations a restore tries, newest first: from HEAD when it can be read, else from the
// names listed in the drive's snapshot folder. A listing vouches for nothing, so its candidates
// carry neither digest nor time, and a size the format cannot hold is refused before anything is
// fetched.
//
// Thread-safety: plain functions over values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/durability/snapshot/head.h"

namespace pelk::snapshot {

struct Candidate {
  std::optional<uint64_t> at;  // known only from HEAD
  uint64_t generation = 0;
  BodyId id{};
  uint64_t len = 0;
  std::optional<Digest> digest;  // known only from HEAD
  bool operator==(const Candidate&) const = default;
};

// At most this many listed generations are tried.
inline constexpr size_t kMaxListedCandidates = 64;
// A listed body name: 20 characters of generation, "-" and 32 hex digits.
inline constexpr size_t kListedNameChars = 53;

// One candidate per entry, the last entry first.
std::vector<Candidate> candidates_from_head(const std::vector<Generation>& generations);
// A name after the folder: 20 decimal digits (or "+" and 19), "-", 32 hex digits; the generation in
// 1..2^63-1 and the size at most 16 GiB. Nothing for anything else.
std::optional<Candidate> parse_listed_name(std::string_view name, uint64_t size);
// The parsed names of a listing of `folder`, highest generation first, the first 64 only.
std::vector<Candidate> candidates_from_listing(const std::vector<Entry>& listed, std::string_view folder);

}  // namespace pelk::snapshot
