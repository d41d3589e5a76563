/*
 * Brings an older index schema forward, one step per function. A step first inspects the tables
 * and returns without a change when its column or table is already there, so running it again is
 * harmless. The two steps that replace files do so with foreign keys off, inside a transaction,
 * and count dangling references before committing. Order matters: the later steps read columns and
 * tables that earlier ones add, and the rebuilds copy just the columns they name. The version
 * stamp and the floor are written by separate functions and only ever rise.
 */
#include "daemon/core/index/migrations.h"

#include <map>
#include <string>
#include <vector>

#include "daemon/core/index/key.h"
#include "daemon/core/index/paths.h"
#include "platform/fault_point.h"

namespace pelk::index {
namespace {

// The table name is spliced into the SQL, so it must be a fixed name from this code; the column is
// bound. A missing table has no columns and gives false.
IndexResult<bool> has_column(sql::Conn& conn, const char* table, const char* column) {
  PELK_ASSIGN(auto n, conn.query_int(std::string("SELECT COUNT(*) FROM pragma_table_info('") + table +
                                         "') WHERE name = ?1",
                                     column));
  return n.value_or(0) > 0;
}

// Gives 0 for a table that does not exist, which the migrations use as their test for an index
// without files.
IndexResult<int64_t> column_count(sql::Conn& conn, const char* table) {
  PELK_ASSIGN(auto n, conn.query_int(std::string("SELECT COUNT(*) FROM pragma_table_info('") + table + "')"));
  return n.value_or(0);
}

// Runs body in the connection's transaction; rolls back whatever is left open on failure.
template <class F>
IndexResult<void> in_transaction(sql::Conn& conn, F&& body) {
  PELK_TRY(conn.begin());
  IndexResult<void> r = body();
  if (r) {
    PELK_FAULT_POINT("index.migration.before_commit");
    if (auto c = conn.commit(); !c) r = Err(IndexError(c.error()));
  }
  // Undoes the body's work after a failed body or a failed commit; after a good commit nothing is
  // left open.
  conn.rollback();
  return r;
}

// The two table rebuilds switch foreign keys off and legacy renames on for their duration, so
// renaming files does not rewrite the references other tables hold to it.
template <class F>
IndexResult<void> with_rebuild_pragmas(sql::Conn& conn, F&& body) {
  // SQLite ignores a foreign_keys change inside an open transaction, so this wrapper must enclose
  // in_transaction, never the reverse. With enforcement left on, dropping the old table would act
  // on the rows that refer to it.
  PELK_TRY(conn.pragma("foreign_keys", "OFF"));
  if (auto l = conn.pragma("legacy_alter_table", "ON"); !l) {
    (void)conn.pragma("foreign_keys", "ON");
    return Err(IndexError(l.error()));
  }
  IndexResult<void> r = body();
  auto a = conn.pragma("legacy_alter_table", "OFF");
  auto f = conn.pragma("foreign_keys", "ON");
  if (!r) return r;
  if (!a) return Err(IndexError(a.error()));
  if (!f) return Err(IndexError(f.error()));
  return {};
}

// The check returns one row per broken reference and works while enforcement is off, which is when
// the rebuilds call it.
IndexResult<int64_t> dangling(sql::Conn& conn) {
  PELK_ASSIGN(auto n, conn.query_int("SELECT COUNT(*) FROM pragma_foreign_key_check"));
  return n.value_or(0);
}

}  // namespace

IndexResult<std::optional<int64_t>> schema_floor(sql::Conn& conn) {
  // Selecting from a missing table would be an error, so existence is asked first and a missing
  // table becomes an empty optional.
  PELK_ASSIGN(auto exists, conn.query_int("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                          "AND name = 'schema_floor')"));
  if (exists.value_or(0) == 0) return std::optional<int64_t>();
  PELK_ASSIGN(auto v, conn.query_int("SELECT v FROM schema_floor"));
  return v;
}

IndexResult<int64_t> user_version(sql::Conn& conn) {
  PELK_ASSIGN(auto v, conn.query_int("PRAGMA user_version"));
  return v.value_or(0);
}

IndexResult<void> raise_the_floor(sql::Conn& conn) {
  PELK_ASSIGN(auto floor, schema_floor(conn));
  // A positive floor is left as it is; a missing table, a missing row or a value of 0 goes on to
  // the insert.
  if (floor && *floor > 0) return {};
  PELK_TRY(conn.exec("CREATE TABLE IF NOT EXISTS schema_floor (only INTEGER PRIMARY KEY CHECK (only = 0), "
                     "v INTEGER NOT NULL);"));
  // The table can hold just the row with only = 0, so a second insert turns into an update, and
  // max keeps whichever floor is higher.
  PELK_TRY(conn.run("INSERT INTO schema_floor (only, v) VALUES (0, ?1) ON CONFLICT (only) DO UPDATE SET "
                    "v = max(v, excluded.v)",
                    kWrittenFloor));
  return {};
}

IndexResult<void> stamp_schema(sql::Conn& conn) {
  PELK_ASSIGN(int64_t v, user_version(conn));
  if (v < kSchemaVersion) PELK_TRY(conn.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion)));
  return {};
}

IndexResult<void> migrate_flat_files(sql::Conn& conn) {
  // The path column marks the flat layout; the table built below has parent and name instead, so a
  // migrated index stops here.
  PELK_ASSIGN(bool flat, has_column(conn, "files", "path"));
  if (!flat) return {};
  return with_rebuild_pragmas(conn, [&]() -> IndexResult<void> {
    return in_transaction(conn, [&]() -> IndexResult<void> {
      struct Old {
        int64_t id;
        std::string path;
        int64_t size;
        int64_t pinned;
      };
      std::vector<Old> old;
      {
        // The rows are copied to memory in a scope of their own, so the statement is finished
        // before the table is renamed and dropped; SQLite refuses to drop a table that is still
        // being read.
        PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT id, path, size, pinned FROM files"));
        while (true) {
          PELK_ASSIGN(bool row, s.step());
          if (!row) break;
          old.push_back(Old{s.int64(0), s.text(1), s.int64(2), s.int64(3)});
        }
      }
      // The root has id 0 and is its own parent, which satisfies NOT NULL and ends the tree. It
      // must exist before the loop hangs files and folders under it.
      PELK_TRY(conn.exec(
          "ALTER TABLE files RENAME TO files_flat;"
          "CREATE TABLE files (id INTEGER PRIMARY KEY, parent INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE, "
          "name TEXT NOT NULL, dir INTEGER NOT NULL DEFAULT 0, size INTEGER NOT NULL, "
          "pinned INTEGER NOT NULL DEFAULT 0, UNIQUE (parent, name));"
          "INSERT INTO files (id, parent, name, dir, size) VALUES (0, 0, '', 1, 0);"));
      int64_t next_folder = 1;
      // Files keep their ids because other tables refer to them, so folder ids start above the
      // largest one: files 3 and 7 make the first folder 8.
      for (const Old& o : old) next_folder = std::max(next_folder, o.id + 1);
      for (const Old& o : old) {
        std::vector<std::string> parts;
        // A path that components rejects or finds empty is not lost: it becomes one name under the
        // root without its leading slashes, so "//a" is stored as "a".
        if (auto c = components(o.path); c && !c->empty()) {
          parts = std::move(c).value();
        } else {
          size_t start = o.path.find_first_not_of('/');
          parts.push_back(start == std::string::npos ? std::string() : o.path.substr(start));
        }
        int64_t folder = 0;
        // Walks every part but the last, reusing folders already made. With next_folder at 8,
        // a/b/c.txt creates a as 8 and b as 9 and puts the file under 9; a later a/d.txt finds 8
        // again.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
          PELK_ASSIGN(auto found, conn.query_int("SELECT id FROM files WHERE parent = ?1 AND name = ?2", folder, parts[i]));
          if (found) {
            folder = *found;
          } else {
            PELK_TRY(conn.run("INSERT INTO files (id, parent, name, dir, size) VALUES (?1, ?2, ?3, 1, 0)", next_folder,
                              folder, parts[i]));
            folder = next_folder++;
          }
        }
        PELK_TRY(conn.run("INSERT INTO files (id, parent, name, dir, size, pinned) VALUES (?1, ?2, ?3, 0, ?4, ?5)",
                          o.id, folder, parts.back(), o.size, o.pinned));
      }
      PELK_TRY(conn.exec("DROP TABLE files_flat;"));
      PELK_ASSIGN(int64_t orphans, dangling(conn));
      // Returning the error makes in_transaction roll back, so the flat table comes back whole.
      if (orphans > 0) {
        return Err(IndexError::BadPath{"index", "folder migration would orphan a block map; index left unchanged"});
      }
      return {};
    });
  });
}

IndexResult<void> migrate_displaced(sql::Conn& conn) {
  PELK_ASSIGN(int64_t columns, column_count(conn, "files"));
  if (columns == 0) return {};
  PELK_ASSIGN(bool has, has_column(conn, "files", "displaced"));
  if (has) return {};
  // The table is rebuilt instead of altered because the new one has no UNIQUE (parent, name), a
  // constraint SQLite cannot drop in place. The copy lists six columns, so this must run before
  // the steps that add generation, mtime and the rest, or their values would be dropped.
  return with_rebuild_pragmas(conn, [&]() -> IndexResult<void> {
    return in_transaction(conn, [&]() -> IndexResult<void> {
      PELK_TRY(conn.exec(
          "ALTER TABLE files RENAME TO files_old;"
          "CREATE TABLE files (id INTEGER PRIMARY KEY, parent INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE, "
          "name TEXT NOT NULL, dir INTEGER NOT NULL DEFAULT 0, size INTEGER NOT NULL, "
          "pinned INTEGER NOT NULL DEFAULT 0, displaced INTEGER);"
          "INSERT INTO files (id, parent, name, dir, size, pinned) SELECT id, parent, name, dir, size, pinned FROM files_old;"
          "DROP TABLE files_old;"));
      PELK_ASSIGN(int64_t orphans, dangling(conn));
      if (orphans > 0) return Err(IndexError::BadPath{"files", "migration left dangling references; index unchanged"});
      return {};
    });
  });
}

IndexResult<void> migrate_generation(sql::Conn& conn) {
  PELK_ASSIGN(int64_t columns, column_count(conn, "files"));
  if (columns == 0) return {};
  PELK_ASSIGN(bool has, has_column(conn, "files", "generation"));
  if (has) return {};
  // SQLite accepts a NOT NULL column on a filled table only with a non-null default. A single
  // statement is atomic by itself and needs no transaction.
  PELK_TRY(conn.exec("ALTER TABLE files ADD COLUMN generation INTEGER NOT NULL DEFAULT 0"));
  return {};
}

IndexResult<void> migrate_mtime(sql::Conn& conn) {
  PELK_ASSIGN(int64_t columns, column_count(conn, "files"));
  if (columns == 0) return {};
  PELK_ASSIGN(bool has, has_column(conn, "files", "mtime"));
  if (has) return {};
  // Both statements must land together: if the column stayed without the update, the check above
  // would skip the next run and leave existing rows at 0.
  return in_transaction(conn, [&]() -> IndexResult<void> {
    PELK_TRY(conn.exec("ALTER TABLE files ADD COLUMN mtime INTEGER NOT NULL DEFAULT 0"));
    PELK_TRY(conn.run("UPDATE files SET mtime = ?1", now_millis()));
    return {};
  });
}

namespace {

// One query gives both counts: whether files exists and whether it has the column.
IndexResult<std::pair<int64_t, int64_t>> counts_with(sql::Conn& conn, const char* column) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT COUNT(*), COUNT(*) FILTER (WHERE name = ?1) FROM pragma_table_info('files')"));
  s.bind(1, column);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::make_pair(int64_t{0}, int64_t{0});
  return std::make_pair(s.int64(0), s.int64(1));
}

template <class F>
IndexResult<void> add_files_column(sql::Conn& conn, const char* column, F&& after) {
  PELK_ASSIGN(auto c, counts_with(conn, column));
  if (c.first == 0 || c.second > 0) return {};
  return in_transaction(conn, [&]() -> IndexResult<void> {
    // The first look was outside the transaction, and another connection may have added the column
    // since; adding it twice would fail.
    PELK_ASSIGN(auto again, counts_with(conn, column));
    if (again.first == 0 || again.second > 0) return {};
    return after();
  });
}

}  // namespace

IndexResult<void> migrate_movie_seconds(sql::Conn& conn) {
  return add_files_column(conn, "movie_seconds", [&]() -> IndexResult<void> {
    // Without a default, existing rows read NULL.
    PELK_TRY(conn.exec("ALTER TABLE files ADD COLUMN movie_seconds REAL"));
    return {};
  });
}

IndexResult<void> migrate_public_id(sql::Conn& conn) {
  return add_files_column(conn, "public_id", [&]() -> IndexResult<void> {
    PELK_TRY(conn.exec("ALTER TABLE files ADD COLUMN public_id TEXT"));
    // randomblob runs anew for each row, so each gets its own 16 bytes, written as 32 lowercase
    // hex digits. The root alone gets the fixed id.
    PELK_TRY(conn.run("UPDATE files SET public_id = CASE WHEN id = 0 THEN ?1 ELSE lower(hex(randomblob(16))) END",
                      "00000000000000000000000000000000"));
    return {};
  });
}

IndexResult<void> migrate_install_seal(sql::Conn& conn) {
  // The columns are checked and added one at a time, so a run that stopped after size adds just
  // mtime next time. The installing table must already exist, since a missing one also counts 0
  // and the ALTER then fails.
  for (const char* column : {"size", "mtime"}) {
    PELK_ASSIGN(auto has, conn.query_int("SELECT COUNT(*) > 0 FROM pragma_table_info('installing') WHERE name = ?1", column));
    if (has.value_or(0) == 0) PELK_TRY(conn.exec(std::string("ALTER TABLE installing ADD COLUMN ") + column + " INTEGER"));
  }
  return {};
}

IndexResult<void> migrate_publication_feed(sql::Conn& conn) {
  static const char* const kColumns[] = {"seq", "adopted_generation", "first_seq", "base_streams", "feed_generation"};
  auto absent = [&]() -> IndexResult<std::vector<const char*>> {
    std::vector<const char*> out;
    for (const char* c : kColumns) {
      PELK_ASSIGN(auto has, conn.query_int("SELECT COUNT(*) > 0 FROM pragma_table_info('publication') WHERE name = ?1", c));
      if (has.value_or(0) == 0) out.push_back(c);
    }
    return out;
  };
  PELK_ASSIGN(auto missing, absent());
  if (missing.empty()) return {};
  return in_transaction(conn, [&]() -> IndexResult<void> {
    // The list is taken again inside the transaction, so columns added since the first look are
    // not added twice.
    PELK_ASSIGN(auto again, absent());
    for (const char* c : again) {
      std::string type = std::string_view(c) == "base_streams" ? "BLOB" : "INTEGER";
      PELK_TRY(conn.exec(std::string("ALTER TABLE publication ADD COLUMN ") + c + " " + type));
    }
    return {};
  });
}

IndexResult<void> migrate_published_rows(sql::Conn& conn) {
  auto exists = [&]() -> IndexResult<bool> {
    PELK_ASSIGN(auto v, conn.query_int("SELECT COUNT(*) > 0 FROM sqlite_master WHERE type = 'table' "
                                       "AND name = 'published_rows'"));
    return v.value_or(0) != 0;
  };
  PELK_ASSIGN(bool there, exists());
  if (there) return {};
  return in_transaction(conn, [&]() -> IndexResult<void> {
    PELK_ASSIGN(bool again, exists());
    if (again) return {};
    // Creation and first fill share one transaction, because the table's existence is the sole
    // sign that the fill was done. A file is entered at its current generation unless it is in
    // manifest_dirty; a displaced one also needs a publication row with its public_id. The
    // generation, displaced and public_id columns must therefore be in place first.
    PELK_TRY(conn.exec(
        "CREATE TABLE published_rows (id INTEGER NOT NULL, generation INTEGER NOT NULL, "
        "PRIMARY KEY (id, generation)) WITHOUT ROWID;"
        "INSERT INTO published_rows (id, generation) SELECT f.id, f.generation FROM files f "
        "WHERE f.id NOT IN (SELECT id FROM manifest_dirty) "
        "AND (f.displaced IS NULL OR EXISTS (SELECT 1 FROM publication p WHERE p.public_id = f.public_id));"));
    return {};
  });
}

}  // namespace pelk::index
