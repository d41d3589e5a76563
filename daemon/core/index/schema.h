// The index's schema: one idempotent batch of statements for every table, index and trigger, the
// dry run that tells whether that batch would change anything, and the residency triggers that keep
// the per-file and total byte counters without help from code.
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

// The schema text. Exactly six of its statements write when every object exists: the seed rows.
std::string_view schema_text();
inline constexpr int kSeedStatements = 6;

// Whether running the schema text would change nothing (a read-only dry run).
IndexResult<bool> schema_is_current(sql::Conn& conn);
// Runs the schema text in one IMMEDIATE transaction unless it is current.
IndexResult<void> install_schema(sql::Conn& conn);

// The ten "residency_v3_" triggers and the counter columns; recomputes every counter when it
// (re)installs them.
IndexResult<void> install_residency(sql::Conn& conn);
// The files the transfers listing reads: live files that still owe bytes to the object store or
// still miss bytes of their pin. A query whose WHERE clause is exactly this text reads them through
// the partial index "files_transfers", which SQLite keeps with every write of a files row (saves,
// uploads, pins, deletes), so the listing costs what is owed, not a walk of every file.
inline constexpr std::string_view kTransfersWhere =
    "displaced IS NULL AND dir = 0 AND (owed_bytes > 0 OR (pinned = 1 AND size > local_bytes))";
// Makes "files_transfers" when an index lacks it (one made by an older build); the counter columns
// must exist (install_residency runs first).
IndexResult<void> install_transfers_index(sql::Conn& conn);

// The names of the ten residency triggers.
const char* const* residency_trigger_names();
inline constexpr int kResidencyTriggers = 10;

}  // namespace pelk::index
