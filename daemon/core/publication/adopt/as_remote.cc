#include "daemon/core/publication/adopt/as_remote.h"

#include <string>

#include "daemon/core/index/key.h"
#include "daemon/core/index/uploads/uploads.h"

namespace pelk::outbox {
namespace {

// A live publication with no live file and no op in flight: the outbox publishes a tombstone for it.
#define PELK_ORPHANED                                                                 \
  "p.kind = 'live' AND p.version > 0 AND p.conflict IS NULL "                         \
  "AND NOT EXISTS (SELECT 1 FROM files f WHERE f.public_id = p.public_id AND f.displaced IS NULL) " \
  "AND NOT EXISTS (SELECT 1 FROM publication_pending q WHERE q.public_id = p.public_id)"

constexpr const char* kOpen =
    "CREATE TEMP TABLE IF NOT EXISTS owed_before (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS orphaned_before (public_id TEXT PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS owe (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TABLE IF NOT EXISTS mine (public_id TEXT PRIMARY KEY);"
    "DELETE FROM temp.owed_before;"
    "DELETE FROM temp.orphaned_before;"
    "DELETE FROM temp.owe;"
    "DELETE FROM temp.mine;"
    "INSERT INTO temp.owed_before SELECT id FROM manifest_dirty;"
    "INSERT INTO temp.orphaned_before SELECT p.public_id FROM publication p WHERE " PELK_ORPHANED ";"
    "CREATE TEMP TABLE IF NOT EXISTS reshaped (id INTEGER PRIMARY KEY);"
    "DELETE FROM temp.reshaped;"
    "INSERT OR IGNORE INTO remote_apply (only) VALUES (0);"
    "CREATE TEMP TRIGGER IF NOT EXISTS adopt_reshape_ins AFTER INSERT ON main.files "
    "BEGIN INSERT OR IGNORE INTO reshaped (id) VALUES (NEW.parent); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS adopt_reshape_upd AFTER UPDATE OF parent, name, displaced ON main.files "
    "BEGIN INSERT OR IGNORE INTO reshaped (id) VALUES (OLD.parent), (NEW.parent); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS adopt_reshape_del AFTER DELETE ON main.files "
    "BEGIN INSERT OR IGNORE INTO reshaped (id) VALUES (OLD.parent); END;";

// The triggers go first, so this Mac's own edits never feed temp.reshaped.
constexpr const char* kCloseGuards =
    "DELETE FROM remote_apply;"
    "DROP TRIGGER temp.adopt_reshape_ins;"
    "DROP TRIGGER temp.adopt_reshape_upd;"
    "DROP TRIGGER temp.adopt_reshape_del;";

// Every folder that gained, lost or renamed a child moves forward by at least one millisecond, so
// listings of it are seen to change.
constexpr const char* kRaiseFolders =
    "UPDATE files SET mtime = MAX(mtime + 1, ?1) WHERE dir = 1 AND id IN (SELECT id FROM temp.reshaped)";

// The index owes a manifest for every touched row, whoever wrote it; adopted work keeps only what was
// owed before or owed on purpose. A publication orphaned only by the applied work is the authority's
// tombstone already.
constexpr const char* kCloseOwed =
    "DELETE FROM manifest_dirty WHERE id NOT IN (SELECT id FROM temp.owed_before) "
    "AND id NOT IN (SELECT id FROM temp.owe);"
    "INSERT INTO manifest_dirty (id) SELECT id FROM temp.owe WHERE id NOT IN (SELECT id FROM manifest_dirty);"
    "UPDATE publication SET kind = 'tombstone' "
    "WHERE public_id IN (SELECT p.public_id FROM publication p WHERE " PELK_ORPHANED ") "
    "AND public_id NOT IN (SELECT public_id FROM temp.orphaned_before) "
    "AND public_id NOT IN (SELECT public_id FROM temp.mine);";

#undef PELK_ORPHANED

}  // namespace

index::IndexResult<void> open_remote(sql::Conn& conn) {
  if (conn.autocommit()) {
    return Err(index::IndexError(
        sql::SqlError{SQLITE_MISUSE, "a change applied from another Mac must run inside a transaction"}));
  }
  PELK_TRY(conn.exec(kOpen));
  return {};
}

index::IndexResult<void> close_remote(sql::Conn& conn) {
  PELK_TRY(conn.exec(kCloseGuards));
  PELK_TRY(conn.run(kRaiseFolders, index::now_millis()));
  PELK_TRY(conn.exec(kCloseOwed));
  return {};
}

index::IndexResult<void> declare_owed(sql::Conn& conn, const Owed& owed) {
  for (int64_t id : owed) PELK_TRY(adopt::owe(conn, id));
  return {};
}

}  // namespace pelk::outbox

namespace pelk::adopt {

index::IndexResult<void> owe(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(bool placeholder, index::uploads::is_listing(conn, id));
  if (placeholder) return {};
  PELK_TRY(conn.run("INSERT OR IGNORE INTO temp.owe (id) VALUES (?1)", id));
  return {};
}

index::IndexResult<void> mine(sql::Conn& conn, std::string_view public_id) {
  PELK_TRY(conn.run("INSERT OR IGNORE INTO temp.mine (public_id) VALUES (?1)", public_id));
  return {};
}

index::IndexResult<bool> pending(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(auto v, conn.query_int(
                          "SELECT EXISTS (SELECT 1 FROM files f WHERE f.id = ?1 AND "
                          "(f.id IN (SELECT id FROM temp.owed_before) OR f.id IN (SELECT id FROM temp.owe) "
                          "OR f.owed_bytes > 0 "
                          "OR EXISTS (SELECT 1 FROM publication_pending q WHERE q.public_id = f.public_id) "
                          "OR EXISTS (SELECT 1 FROM publication p WHERE p.public_id = f.public_id "
                          "AND p.conflict IS NOT NULL)))",
                          id));
  return v.value_or(0) != 0;
}

}  // namespace pelk::adopt
