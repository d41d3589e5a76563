/*
 * Turns manifest rows into a new index database in one transaction and then checks the result.
 * build lets Index::open make the schema, opens its own connection and runs fill, which writes the
 * rows with the unique name indexes dropped, settles twin names, looks for lost rows and sets the
 * next id. check_and_report afterwards reads the database back and fills in Built. Rows cut off
 * from the root and blocks that never shipped are reported there and do not fail the build.
 */
#include "daemon/core/publication/manifest/build.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "daemon/core/index/index.h"
#include "daemon/core/index/names/name_key.h"
#include "platform/log.h"

namespace pelk::manifest {
namespace {

ManifestError sqlite(sql::SqlError e) { return ManifestError{ManifestError::Sqlite{std::move(e)}}; }
ManifestError not_rebuilt(std::string text) { return ManifestError{ManifestError::NotRebuilt{std::move(text)}}; }

sql::Blob blob(const Hash& h) { return sql::Blob{std::span<const uint8_t>(h.data(), h.size())}; }

std::string id_list(const std::vector<int64_t>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(ids[i]);
  }
  return out + "]";
}

// Writes every row; answers the ids of rows with a block that never shipped and the blocks written.
struct Written {
  std::vector<int64_t> unshipped;
  uint64_t blocks = 0;
};

ManifestResult<Written> write_rows(sql::Conn& conn, const std::vector<ManifestRow>& rows) {
  auto r = [&]() -> sql::SqlResult<Written> {
    PELK_ASSIGN(sql::Stmt file, conn.prepare(
        "INSERT OR REPLACE INTO files (id, parent, name, dir, size, pinned, mtime, displaced, generation) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    PELK_ASSIGN(sql::Stmt stream, conn.prepare("INSERT OR REPLACE INTO streams (file_id, name, data) VALUES (?1, ?2, ?3)"));
    // Two blocks with the same hash share one object row: the second insert is ignored.
    PELK_ASSIGN(sql::Stmt object, conn.prepare("INSERT OR IGNORE INTO objects (hash, len) VALUES (?1, ?2)"));
    PELK_ASSIGN(sql::Stmt block, conn.prepare(
        "INSERT OR REPLACE INTO blocks (file_id, idx, byte_offset, hash) VALUES (?1, ?2, ?3, ?4)"));
    PELK_ASSIGN(sql::Stmt location, conn.prepare(
        "INSERT OR IGNORE INTO locations (hash, okey, offset, sealed_len) VALUES (?1, ?2, ?3, ?4)"));
    Written w;
    for (const ManifestRow& row : rows) {
      if (row.id == 0) continue;
      file.reset();
      file.bind_all(row.id, row.parent, row.name, row.dir, row.size, row.pinned, row.mtime, row.displaced,
                    row.generation);
      PELK_TRY(file.run());
      for (const auto& [name, data] : row.streams) {
        stream.reset();
        stream.bind_all(row.id, name, sql::Blob{std::span<const uint8_t>(data)});
        PELK_TRY(stream.run());
      }
      bool hole = false;
      for (const ManifestBlock& b : row.blocks) {
        object.reset();
        object.bind_all(blob(b.hash), b.len);
        PELK_TRY(object.run());
        block.reset();
        block.bind_all(row.id, b.idx, static_cast<int64_t>(b.byte_offset), blob(b.hash));
        PELK_TRY(block.run());
        if (b.location) {
          location.reset();
          location.bind_all(blob(b.hash), b.location->okey, static_cast<int64_t>(b.location->offset),
                            b.location->sealed_len);
          PELK_TRY(location.run());
        } else {
          hole = true;
        }
        ++w.blocks;
      }
      if (hole) w.unshipped.push_back(row.id);
    }
    return w;
  }();
  if (!r) return Err(sqlite(std::move(r).error()));
  return std::move(r).value();
}

// The ids of `rows` (root aside) that the table no longer holds, ascending, each once.
ManifestResult<std::vector<int64_t>> missing_rows(sql::Conn& conn, const std::vector<ManifestRow>& rows) {
  auto s = conn.prepare("SELECT 1 FROM files WHERE id = ?1");
  if (!s) return Err(sqlite(std::move(s).error()));
  std::set<int64_t> missing;
  for (const ManifestRow& row : rows) {
    if (row.id == 0) continue;
    s->reset();
    s->bind(1, row.id);
    auto found = s->step();
    if (!found) return Err(sqlite(std::move(found).error()));
    if (!*found) missing.insert(row.id);
  }
  return std::vector<int64_t>(missing.begin(), missing.end());
}

// Everything of the build that happens inside the one transaction.
ManifestResult<Written> fill(sql::Conn& conn, const std::vector<ManifestRow>& rows) {
  auto exec = [&](std::string_view sql) -> ManifestResult<void> {
    auto r = conn.exec(sql);
    if (!r) return Err(sqlite(std::move(r).error()));
    return {};
  };
  // Rows may come before their folders, and twin names are settled only once all are in.
  PELK_TRY(exec("PRAGMA defer_foreign_keys = ON"));
  // With a unique name index in place, INSERT OR REPLACE would delete the first of two live rows
  // that share a name in a folder. Without it both stay, and rekey can settle them.
  PELK_TRY(exec("DROP INDEX IF EXISTS files_live_key; DROP INDEX IF EXISTS files_live;"));
  PELK_ASSIGN(Written w, write_rows(conn, rows));
  auto settled = names::rekey(conn);
  if (!settled) return Err(ManifestError{ManifestError::Index{std::move(settled).error()}});
  if (*settled > 0) {
    log_line("pelkos: the backend held " + std::to_string(*settled) +
             " name twin(s) from before names folded; settled by adoption's rule, nothing removed");
  }
  // Only possible once twins are settled: SQLite refuses a unique index over two live rows with
  // the same parent and name.
  PELK_TRY(exec("CREATE UNIQUE INDEX IF NOT EXISTS files_live ON files(parent, name) WHERE displaced IS NULL;"));
  // A later INSERT OR REPLACE removes a row it collides with, and the cascade takes that row's
  // children along: such a loss must fail the build, never install a namespace with files missing.
  PELK_ASSIGN(std::vector<int64_t> missing, missing_rows(conn, rows));
  if (!missing.empty()) {
    return Err(not_rebuilt("the rebuild could not place " + std::to_string(missing.size()) +
                           " row(s) the backend holds: " + id_list(missing)));
  }
  // The next id lies above every one in use: a top id of 4 makes it 5, and a build with only the
  // root makes it 1.
  auto top = conn.query_int("SELECT IFNULL(MAX(id), 0) FROM files");
  if (!top) return Err(sqlite(std::move(top).error()));
  auto next = conn.run("INSERT OR REPLACE INTO ids (only, next) VALUES (0, ?1)", top->value_or(0) + 1);
  if (!next) return Err(sqlite(std::move(next).error()));
  // Every row is exactly what the backend holds: nothing is owed a manifest.
  PELK_TRY(exec("DELETE FROM manifest_dirty"));
  return w;
}

ManifestResult<Built> check_and_report(sql::Conn& conn, Written written) {
  Built built;
  built.blocks = written.blocks;
  auto count = conn.query_int("SELECT COUNT(*) FROM files WHERE id <> 0");
  if (!count) return Err(sqlite(std::move(count).error()));
  built.rows = static_cast<uint64_t>(count->value_or(0));

  // SQLite answers a single "ok" when it finds nothing wrong, and describes a problem otherwise.
  // No answer at all reads as "" and fails as well.
  auto integrity = conn.query_text("PRAGMA integrity_check");
  if (!integrity) return Err(sqlite(std::move(integrity).error()));
  std::string answer = integrity->value_or("");
  if (answer != "ok") return Err(not_rebuilt("integrity_check: " + answer));

  auto dangling = conn.query_text("SELECT \"table\" FROM pragma_foreign_key_check LIMIT 1");
  if (!dangling) return Err(sqlite(std::move(dangling).error()));
  if (*dangling) return Err(not_rebuilt("foreign_key_check: rows in " + **dangling + " reference nothing"));

  // Foreign keys do not catch a cycle: two folders that are each other's parent both refer to
  // existing rows. Such rows stay in the index and are listed for the caller.
  auto unreachable = unreachable_rows(conn);
  if (!unreachable) return Err(sqlite(std::move(unreachable).error()));
  built.unreachable = std::move(unreachable).value();
  for (int64_t id : written.unshipped) built.unshipped.push_back(path_of(conn, id).value_or(std::to_string(id)));
  return built;
}

}  // namespace

ManifestResult<Built> build(const std::string& path, const std::vector<ManifestRow>& rows) {
  {
    // Opening makes the schema with its root row; the scope drops this handle before the second
    // connection is opened.
    auto made = index::Index::open(path);
    if (!made) return Err(ManifestError{ManifestError::Index{std::move(made).error()}});
  }
  auto opened = index::open_connection(path);
  if (!opened) return Err(sqlite(std::move(opened).error()));
  sql::Conn conn = std::move(opened).value();
  if (auto r = names::register_name_key(conn.raw()); !r) return Err(sqlite(std::move(r).error()));
  // Has to come before begin, because SQLite ignores a change of foreign_keys inside a
  // transaction. With the keys off, neither the cascade nor the check at commit would happen.
  if (auto r = conn.pragma("foreign_keys", "ON"); !r) return Err(sqlite(std::move(r).error()));

  if (auto r = conn.begin(); !r) return Err(sqlite(std::move(r).error()));
  auto filled = fill(conn, rows);
  if (!filled) {
    conn.rollback();
    return std::move(filled).failure();
  }
  if (auto r = conn.commit(); !r) {
    // A commit refused over a deferred foreign key, such as a parent that never came, leaves the
    // transaction open, so it has to be ended here.
    conn.rollback();
    return Err(sqlite(std::move(r).error()));
  }
  // The connection closes when it goes out of scope: every statement was finalised before.
  return check_and_report(conn, std::move(filled).value());
}

// Walks up from each row until it meets an id already judged, then gives that verdict to the whole
// chain, so no row is walked twice. With 5 under a missing 99 and 6 under 5, the walk from 5 ends
// at 99 and marks 5 false; the walk from 6 stops at 5 and takes over its verdict.
sql::SqlResult<std::vector<int64_t>> unreachable_rows(sql::Conn& conn) {
  std::map<int64_t, int64_t> parent_of;
  {
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT id, parent FROM files"));
    for (;;) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      parent_of[s.int64(0)] = s.int64(1);
    }
  }
  std::map<int64_t, bool> reachable{{0, true}};
  for (const auto& [start, _] : parent_of) {
    std::vector<int64_t> walked;
    std::set<int64_t> seen;
    bool verdict = false;
    int64_t at = start;
    for (;;) {
      if (auto known = reachable.find(at); known != reachable.end()) {
        verdict = known->second;
        break;
      }
      auto up = parent_of.find(at);
      // The break comes before the id joins walked, so a missing parent is never listed as a row.
      // In a cycle of 8 and 9 the second arrival at 8 ends the walk with both marked false.
      if (up == parent_of.end() || !seen.insert(at).second) break;  // a missing parent or a cycle
      walked.push_back(at);
      at = up->second;
    }
    for (int64_t id : walked) reachable[id] = verdict;
  }
  std::vector<int64_t> out;
  for (const auto& [id, ok] : reachable) {
    if (!ok) out.push_back(id);
  }
  return out;
}

std::optional<std::string> path_of(sql::Conn& conn, int64_t id) {
  if (id == 0) return std::string("/");
  auto s = conn.prepare("SELECT name, parent FROM files WHERE id = ?1");
  if (!s) return std::nullopt;
  std::vector<std::string> names;
  int64_t at = id;
  while (at != 0) {
    // Checked before the next name is read: 512 names that end at the root pass, a 513th gives
    // nothing. It also ends the climb in a cycle.
    if (names.size() == kDeepestPath) return std::nullopt;
    s->reset();
    s->bind(1, at);
    auto row = s->step();
    if (!row || !*row) return std::nullopt;
    names.push_back(s->text(0));
    at = s->int64(1);
  }
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += "/" + *it;
  return path;
}

}  // namespace pelk::manifest
