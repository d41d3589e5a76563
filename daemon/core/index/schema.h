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
// The names of the ten residency triggers.
const char* const* residency_trigger_names();
inline constexpr int kResidencyTriggers = 10;

}  // namespace pelk::index
