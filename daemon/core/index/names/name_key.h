// Name keys. To a person, names that differ only in letter case or Unicode normalisation are one
// name, so live siblings must differ in their folded key: the generated column files.name_key,
// computed by the SQL function pelk_name_key, with the unique index files_live_key. The index
// remembers a digest of how the running system folded a fixed list of probe names when it was
// keyed; when that digest changes, every key is recomputed and siblings that now collide are
// separated.
//
// Thread-safety: fold::key and fold_digest may be called from any thread; the others take a
// connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::names {

namespace fold {
// Full case folding, then NFD. A name the folding cannot take is compared by its bytes, with a
// warning each time.
std::string key(std::string_view name);
}  // namespace fold

// Registers pelk_name_key on a connection (deterministic, innocuous, UTF-8 text only).
sql::SqlResult<void> register_name_key(sqlite3* db);

// The running system's fold digest: 64 lowercase hex digits.
const std::string& fold_digest();

index::IndexResult<bool> has_column(sql::Conn& conn);
// Creates name_key_fold when missing; answers its digest, or none without a row.
index::IndexResult<std::optional<std::string>> stored_digest(sql::Conn& conn);
// The index, the table, the column and a stored digest equal to the running system's are in place.
index::IndexResult<bool> current(sql::Conn& conn);
// Makes the column, its unique index and the digest current; part of every open.
index::IndexResult<void> install(sql::Conn& conn);
// Rebuilds the unique index, separating siblings whose keys collide, and stores the current digest.
// Answers how many twins lost their name. Runs inside the caller's transaction.
index::IndexResult<uint64_t> rekey(sql::Conn& conn);

}  // namespace pelk::names
