/*
 * Gets name search ready at open: it looks for the needed objects by name in sqlite_master and, if
 * one is absent, runs a single script that drops, recreates and refills the index. From then on
 * the triggers carry inserts, deletes and renames in files over to the full-text table.
 */
#include "daemon/core/index/search/setup.h"

namespace pelk::search {
namespace {

// A contentless table keeps no names, so contentless_delete is what lets the triggers remove an
// entry by rowid. The rename trigger deletes under the OLD conditions and inserts under the NEW
// ones: setting displaced only removes the entry, clearing it only adds one.
constexpr const char* kRebuild = R"sql(
DROP TRIGGER IF EXISTS name_index_insert;
DROP TRIGGER IF EXISTS name_index_delete;
DROP TRIGGER IF EXISTS name_index_rename;
DROP TABLE IF EXISTS name_index;
CREATE VIRTUAL TABLE IF NOT EXISTS name_index USING fts5(
  name, content = '', contentless_delete = 1, tokenize = 'trigram remove_diacritics 1');
CREATE INDEX IF NOT EXISTS files_folders ON files(parent) WHERE dir = 1;
CREATE TRIGGER IF NOT EXISTS name_index_insert AFTER INSERT ON files
WHEN NEW.displaced IS NULL AND NEW.id != 0
BEGIN
  INSERT INTO name_index (rowid, name) VALUES (NEW.id, NEW.name);
END;
CREATE TRIGGER IF NOT EXISTS name_index_delete AFTER DELETE ON files
WHEN OLD.displaced IS NULL AND OLD.id != 0
BEGIN
  DELETE FROM name_index WHERE rowid = OLD.id;
END;
CREATE TRIGGER IF NOT EXISTS name_index_rename AFTER UPDATE OF name, displaced ON files
BEGIN
  DELETE FROM name_index WHERE rowid = OLD.id AND OLD.displaced IS NULL AND OLD.id != 0;
  INSERT INTO name_index (rowid, name) SELECT NEW.id, NEW.name WHERE NEW.displaced IS NULL AND NEW.id != 0;
END;
INSERT INTO name_index (rowid, name) SELECT id, name FROM files WHERE displaced IS NULL AND id != 0;
)sql";

}  // namespace

index::IndexResult<bool> complete(sql::Conn& conn) {
  PELK_ASSIGN(auto n, conn.query_int("SELECT COUNT(*) FROM sqlite_master WHERE "
                                     "(type = 'table' AND name = 'name_index') OR "
                                     "(type = 'trigger' AND name IN ('name_index_insert', 'name_index_delete', "
                                     "'name_index_rename')) OR (type = 'index' AND name = 'files_folders')"));
  // One table, three triggers and one index; names are compared, not definitions.
  return n.value_or(0) == 5;
}

index::IndexResult<void> migrate(sql::Conn& conn) {
  PELK_ASSIGN(bool done, complete(conn));
  if (done) return {};
  PELK_TRY(conn.begin());
  auto body = [&]() -> index::IndexResult<void> {
    // Another connection may have finished the rebuild between the first check and begin().
    PELK_ASSIGN(bool now, complete(conn));
    if (!now) PELK_TRY(conn.exec(kRebuild));
    PELK_TRY(conn.commit());
    return {};
  };
  auto r = body();
  conn.rollback();
  return r;
}

index::IndexResult<void> install(sql::Conn& conn) { return migrate(conn); }

}  // namespace pelk::search
