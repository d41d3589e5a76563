// The three tests on an object that decide whether this Mac may drop its copy, as SQL expressions
// spliced into queries over an object alias:
//   backed:  the backend (or nothing at all) can stand in for this Mac's copy;
//   reclaim: this Mac may drop its copy (shipped, not staged, not pinned, backed);
//   refetch: the backend could give the block back (shipped, not staged, a usable location).
//
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace pelk::index {

std::string backed_test(std::string_view alias);
// `excluded` is an SQL expression naming a file id whose pin does not count, or "NULL".
std::string reclaimable_but(std::string_view alias, std::string_view excluded);
std::string refetch_test(std::string_view alias);

// The newest recency stamp: one above the larger of the greatest last_used and the used_high mark.
inline constexpr const char* kNewestStamp =
    "(max(coalesce((SELECT max(last_used) FROM objects), 0), "
    "coalesce((SELECT hw FROM used_high WHERE only = 0), 0)) + 1)";
// The speculative stamp: one below the smallest last_used of any object.
inline constexpr const char* kSpeculativeStamp = "(coalesce((SELECT min(last_used) FROM objects), 0) - 1)";

}  // namespace pelk::index
