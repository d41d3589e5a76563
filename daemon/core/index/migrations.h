// Schema versions and the migrations that bring an older index up to date. Each step looks before
// it writes and commits on its own, so an open that stops half-way leaves an index the next open
// finishes. Two numbers govern this: user_version (the schema of the last build that finished
// opening the index) and the schema floor (the lowest schema a build must read to open it at all).
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

// The floor this build writes, and the lowest floor it refuses.
inline constexpr int64_t kWrittenFloor = 1;
inline constexpr int64_t kRefusedFloor = 8;

IndexResult<std::optional<int64_t>> schema_floor(sql::Conn& conn);
IndexResult<int64_t> user_version(sql::Conn& conn);
IndexResult<void> raise_the_floor(sql::Conn& conn);
IndexResult<void> stamp_schema(sql::Conn& conn);

IndexResult<void> migrate_flat_files(sql::Conn& conn);
IndexResult<void> migrate_displaced(sql::Conn& conn);
IndexResult<void> migrate_generation(sql::Conn& conn);
IndexResult<void> migrate_mtime(sql::Conn& conn);
IndexResult<void> migrate_movie_seconds(sql::Conn& conn);
IndexResult<void> migrate_public_id(sql::Conn& conn);
IndexResult<void> migrate_install_seal(sql::Conn& conn);
IndexResult<void> migrate_publication_feed(sql::Conn& conn);
IndexResult<void> migrate_published_rows(sql::Conn& conn);

}  // namespace pelk::index
