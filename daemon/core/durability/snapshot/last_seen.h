// The last-seen record: "snapshot-head" in the drive root, one line "{generation} {digest hex}\n",
// the newest generation this root saw published or installed, so that a restore can notice a store
// rolled back behind it. Advisory: reading never fails, a failed write is logged and ignored, and
// the record never moves backwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/durability/snapshot/names.h"

namespace pelk::snapshot {

struct LastSeen {
  uint64_t generation = 0;
  Digest digest{};
  bool operator==(const LastSeen&) const = default;
};

// The record's one line, and the record a text holds: white space around it is ignored; a decimal
// generation (an optional leading "+", at most 2^64 - 1), one blank and 64 hexadecimal digits, or
// nothing.
std::string last_seen_line(const LastSeen& seen);
std::optional<LastSeen> parse_last_seen(std::string_view text);

// `index_path` is the drive's "index.sqlite"; the record lies in its folder.
std::optional<LastSeen> read_last_seen(const std::string& index_path);
void write_last_seen(const std::string& index_path, const Digest& digest, uint64_t generation);

}  // namespace pelk::snapshot
