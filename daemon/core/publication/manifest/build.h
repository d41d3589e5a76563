// Building a fresh index database from the rows of a drive's per-file manifests, when the index is
// lost and nothing better is left to restore it from. The rows go in as the backend holds them, in
// any order, and the result is checked whole (every row placed, integrity, foreign keys) before
// anyone is told it is usable. Each row gets a new public id: the old ones left with the lost index.
//
// Thread-safety: runs on the calling thread, on a connection of its own to a database nobody else
// has open yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/manifest/error.h"
#include "daemon/core/publication/manifest/row.h"

namespace pelk::manifest {

// A parent chain longer than this has no path.
inline constexpr size_t kDeepestPath = 512;

struct Built {
  std::vector<int64_t> unreachable;    // rows with no chain of parents to the root, ascending
  std::vector<std::string> unshipped;  // rows with a block that never shipped: the path, else the id
  uint64_t rows = 0;                   // rows besides the root
  uint64_t blocks = 0;                 // block entries written
};

// Writes a new index at `path` (which must not hold one) from `rows`; row 0 is the root the schema
// makes and is skipped. Fails with Index (schema, names), Sqlite (statements) or NotRebuilt (a row
// that could not be placed, a failed integrity or foreign-key check); nothing is committed then.
ManifestResult<Built> build(const std::string& path, const std::vector<ManifestRow>& rows);

// The ids, ascending, of rows whose parent chain ends anywhere but the root (a missing parent or a
// cycle). The root itself is never among them.
sql::SqlResult<std::vector<int64_t>> unreachable_rows(sql::Conn& conn);

// "/" and the names from the top down, or nothing for a missing row, a failed query or a chain of
// more than kDeepestPath names. The root is "/".
std::optional<std::string> path_of(sql::Conn& conn, int64_t id);

}  // namespace pelk::manifest
