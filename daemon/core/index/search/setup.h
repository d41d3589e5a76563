// The name search's set-up at open: creates or rebuilds the name index (a contentless FTS5
// trigram table over live names), its triggers on files and the folder index that scopes read.
// It runs after the residency triggers and before retention.
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::search {

// The table, its three triggers and the folder index are all there.
index::IndexResult<bool> complete(sql::Conn& conn);
// Makes the name index complete: when anything is missing, drops what is left and rebuilds it
// from every live row but the root, in one IMMEDIATE transaction that checks again first.
index::IndexResult<void> migrate(sql::Conn& conn);
// The open step: migrate.
index::IndexResult<void> install(sql::Conn& conn);

}  // namespace pelk::search
