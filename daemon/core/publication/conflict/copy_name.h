// Conflict copies: the name a copy gets beside the version that kept the name, and the drive's
// running tally of copies made.
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::conflict {

inline constexpr std::string_view kConflictMarker = " (conflict copy, ";
inline constexpr std::string_view kRestoredMarker = " (restored copy, ";

// The label as it appears in a copy's name: characters names cannot carry (controls, " * / : < > ?
// \ |) and bytes that are not well-formed UTF-8 replaced by "-", white space trimmed, cut to 64 bytes
// at a character boundary, trimmed again; "unknown Mac" when empty.
std::string clean_label(std::string_view label);

// The candidate copy name for try n (1 to 999), within 255 bytes (the stem is shortened).
std::string candidate(std::string_view name, std::string_view marker, std::string_view clean_label, int n);

// The first of the 999 candidates that no live child of the folder holds (a lookup error counts
// as taken); nothing when all are taken.
std::optional<std::string> named(std::string_view name, std::string_view marker, std::string_view label,
                                 sql::Conn& conn, int64_t folder);
std::optional<std::string> copy_name(std::string_view name, std::string_view label, sql::Conn& conn, int64_t folder);

// Counts one more copy in the tally and keeps the two names as the latest; inside the caller's
// transaction.
index::IndexResult<void> minted(sql::Conn& conn, std::string_view original, std::string_view copy);

struct Stats {
  uint64_t count = 0;
  std::string latest_original;
  std::string latest_copy;
  bool operator==(const Stats&) const = default;
};
// No tally row reads as (0, "", "").
index::IndexResult<Stats> stats(sql::Conn& conn);

}  // namespace pelk::conflict
