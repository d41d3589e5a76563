// Pack bookkeeping for compaction: candidates, needed blocks, recorded switch requests and the
// repayment of packs the drive turned out not to hold.
//
// Thread-safety: plain values; repay_packs runs on a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/compact/authority.h"
#include "daemon/core/index/error.h"
#include "daemon/core/index/ship/dirty.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

// A pack worth compacting: bytes located in it and bytes of them still needed.
struct Candidate {
  std::string okey;
  int64_t total = 0;
  int64_t needed = 0;
  bool operator==(const Candidate&) const = default;
};

// A needed block of a pack.
struct NeededBlock {
  uint64_t offset = 0;
  uint32_t sealed_len = 0;
  Hash hash{};
  bool operator==(const NeededBlock&) const = default;
};

// A switch this Mac asked for (or is about to ask for), kept whole so it can be asked again.
struct Asked {
  std::string new_pack;
  std::vector<compact::Range> ranges;      // old-pack ranges in the order they were copied
  std::vector<compact::Version> versions;  // file versions that referenced the old pack
  bool operator==(const Asked&) const = default;
};

struct HeldPack {
  std::string okey;
  std::optional<Asked> asked;  // none until the switch was asked for
  bool operator==(const HeldPack&) const = default;
};

// The stored text forms: ranges as "offset:length" joined by spaces, versions as "key@version"
// joined by line feeds. Parsing answers none for text that does not parse.
std::string ranges_text(const std::vector<compact::Range>& ranges);
std::string versions_text(const std::vector<compact::Version>& versions);
std::optional<std::vector<compact::Range>> parse_ranges(std::string_view text);
std::optional<std::vector<compact::Version>> parse_versions(std::string_view text);

// Packs the authority reports missing from the drive: resident blocks in them ship again and lose
// their location there; blocks not on this Mac keep it. Afterwards unpromoted staged packs that no
// location uses are forgotten. A name matches a key that ends in "/" and the name. Runs inside the
// caller's transaction, which rolls back on an error.
IndexResult<void> repay_packs(sql::Conn& conn, const std::vector<std::string>& names);

}  // namespace pelk::index
