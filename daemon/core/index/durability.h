// Commits whose loss would be harmful are made durable explicitly: inside a section with
// synchronous at FULL, or by flushing the WAL file to the platter after the commit. A commit whose
// flush failed is answered as of unknown outcome, never as a failure that changed nothing.
//
// Thread-safety: functions take a connection used by the calling thread only; the once-per-index
// warning list is process-wide behind its own mutex.
#pragma once

#include <cstdint>
#include <optional>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

// Flushes the index's "-wal" file to the platter. An in-memory connection has none: nothing to do.
// Failure: an I/O error with extended code 1034 and "flushing {wal}: {os error}".
sql::SqlResult<void> flush_wal_of(const sql::Conn& conn);

// The OpUnknown to answer after a commit whose WAL flush failed, warning once per index.
IndexError committed_unflushed(const sql::Conn& conn, const char* what, const IndexError& flush_error,
                               uint64_t newly);

// Puts synchronous back to NORMAL; a failure only warns, the connection stays at FULL.
void restore_synchronous(sql::Conn& conn, const char* what);
// Puts cache_size back to `previous`; with no previous value it does nothing.
void restore_cache_size(sql::Conn& conn, std::optional<int64_t> previous, const char* what);

}  // namespace pelk::index
