/*
 * Runs three table-driven queries and then one range query, and stops at the first that finds an
 * offending row. A broken rule comes back as a sentence in the value, while a query that cannot
 * run comes back as the SqlResult's error, so the two stay distinct.
 */
#include "daemon/core/durability/snapshot/invariants.h"

#include <cstdint>

namespace pelk::snapshot {
namespace {

struct Check {
  const char* query;
  const char* before;  // the sentence around the offending file id
  const char* after;
};

// In the order they are checked; each query answers no row when its rule holds.
constexpr Check kChecks[] = {
    {"SELECT f.id FROM files f LEFT JOIN files p ON p.id = f.parent "
     "WHERE f.id <> 0 AND (p.id IS NULL OR p.dir = 0) LIMIT 1",
     "file ", " is not inside a folder"},
    {"SELECT file_id FROM (SELECT b.file_id, b.byte_offset, "
     "LAG(b.byte_offset + o.len, 1, 0) OVER (PARTITION BY b.file_id ORDER BY b.idx) AS expected "
     "FROM blocks b JOIN objects o ON o.hash = b.hash) WHERE byte_offset IS NOT expected LIMIT 1",
     "file ", "'s blocks have a gap or an overlap"},
    {"SELECT f.id FROM files f LEFT JOIN blocks b ON b.file_id = f.id LEFT JOIN objects o ON o.hash = b.hash "
     "WHERE f.dir = 0 GROUP BY f.id HAVING COALESCE(SUM(o.len), 0) IS NOT f.size LIMIT 1",
     "file ", "'s blocks do not add up to its size"},
};

}  // namespace

sql::SqlResult<std::optional<std::string>> invariants(sql::Conn& conn) {
  // The second query expects each block where the one before it ends: lengths 4 and 6 must lie at
  // offsets 0 and 4, so a first block at 1 or a second at 5 is reported.
  for (const Check& c : kChecks) {
    PELK_ASSIGN(sql::Stmt s, conn.prepare(c.query));
    PELK_ASSIGN(bool row, s.step());
    if (row) return std::optional<std::string>(c.before + std::to_string(s.int64(0)) + c.after);
  }
  // Offset 0 passes but a length of 0 does not; 4294967295, the largest unsigned 32-bit value,
  // still passes.
  PELK_ASSIGN(auto bad, conn.query_int("SELECT 1 FROM locations WHERE offset < 0 OR sealed_len <= 0 "
                                       "OR sealed_len > 4294967295 LIMIT 1"));
  if (bad) return std::optional<std::string>("a location is not a byte range");
  return std::optional<std::string>();
}

}  // namespace pelk::snapshot
