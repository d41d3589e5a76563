/*
 * Adds up what retention holds, per group and in total, from the same three parts: stored objects
 * that no live file uses, stream bytes, and a fixed allowance per row. held_by_group starts from
 * the retained table, retained_bytes from files whose displaced is set. Both only read, on the
 * caller's connection.
 */
#include <cstdint>
#include <map>

#include "daemon/core/index/retain/listing.h"

namespace pelk::retain {

// A group is a top item and the rows whose top names it, keyed by the top's id. A hash found in
// several groups is charged to the lowest id alone: 100 bytes shared by groups 5 and 9 count 100
// for 5 and nothing for 9.
index::IndexResult<std::map<int64_t, uint64_t>> held_by_group(sql::Conn& conn) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare(R"sql(
WITH rf AS (SELECT id, COALESCE(top, id) AS g FROM retained),
owner AS (SELECT b.hash AS hash, MIN(rf.g) AS g FROM blocks b JOIN rf ON rf.id = b.file_id GROUP BY b.hash),
block_bytes AS (
  SELECT ow.g AS g, SUM(o.len) AS n FROM owner ow JOIN objects o ON o.hash = ow.hash
  WHERE NOT EXISTS (SELECT 1 FROM blocks b JOIN files f ON f.id = b.file_id
                    WHERE b.hash = ow.hash AND f.displaced IS NULL)
  GROUP BY ow.g),
stream_bytes AS (SELECT rf.g AS g, SUM(length(s.data)) AS n FROM streams s JOIN rf ON rf.id = s.file_id GROUP BY rf.g),
row_counts AS (SELECT g, COUNT(*) AS n FROM rf GROUP BY g)
SELECT c.g, c.n * ?1 + COALESCE(bb.n, 0) + COALESCE(sb.n, 0)
FROM row_counts c LEFT JOIN block_bytes bb ON bb.g = c.g LEFT JOIN stream_bytes sb ON sb.g = c.g
)sql"));
  s.bind(1, static_cast<int64_t>(kRowAllowance));
  std::map<int64_t, uint64_t> held;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    held[s.int64(0)] = static_cast<uint64_t>(s.int64(1));
  }
  return held;
}

// Sums over objects rather than blocks, so an object counts once however many retained files refer
// to it.
index::IndexResult<uint64_t> retained_bytes(sql::Conn& conn) {
  PELK_ASSIGN(auto total, conn.query_int(R"sql(
SELECT
  COALESCE((SELECT SUM(o.len) FROM objects o
            WHERE o.hash IN (SELECT b.hash FROM blocks b JOIN files f ON f.id = b.file_id WHERE f.displaced IS NOT NULL)
              AND NOT EXISTS (SELECT 1 FROM blocks b JOIN files f ON f.id = b.file_id
                              WHERE b.hash = o.hash AND f.displaced IS NULL)), 0)
  + COALESCE((SELECT SUM(length(s.data)) FROM streams s JOIN files f ON f.id = s.file_id
              WHERE f.displaced IS NOT NULL), 0)
  + ?1 * (SELECT COUNT(*) FROM files WHERE displaced IS NOT NULL)
)sql",
                                         static_cast<int64_t>(kRowAllowance)));
  return static_cast<uint64_t>(total.value_or(0));
}

}  // namespace pelk::retain
