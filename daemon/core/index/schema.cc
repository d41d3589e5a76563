/*
 * Holds the index's SQL schema as two texts and brings a database up to them. The statements of
 * kSchema can run again over an existing database, so one text both creates and completes it.
 * kResidency holds plain CREATE TRIGGERs that keep each file's local_bytes and owed_bytes and the
 * total of resident bytes, and is replaced as a set. install_schema comes before install_residency
 * and install_transfers_index, which work on tables it creates. Each installer first checks what
 * is there and begins a transaction only when something is missing or out of date.
 */
#include "daemon/core/index/schema.h"

#include <string>

namespace pelk::index {
namespace {

// Order matters twice: the root is seeded after the trigger that gives it its public id, and the
// retired map trigger is dropped before its successor is created.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS files (
  id INTEGER PRIMARY KEY,
  parent INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  dir INTEGER NOT NULL DEFAULT 0,
  size INTEGER NOT NULL,
  pinned INTEGER NOT NULL DEFAULT 0,
  mtime INTEGER NOT NULL DEFAULT 0,
  displaced INTEGER,
  generation INTEGER NOT NULL DEFAULT 0,
  local_bytes INTEGER NOT NULL DEFAULT 0 CHECK (typeof(local_bytes) = 'integer' AND local_bytes >= 0),
  owed_bytes INTEGER NOT NULL DEFAULT 0 CHECK (typeof(owed_bytes) = 'integer' AND owed_bytes >= 0),
  public_id TEXT,
  movie_seconds REAL
);
CREATE TRIGGER IF NOT EXISTS files_movie_seconds_stale AFTER UPDATE OF generation ON files
WHEN NEW.movie_seconds IS NOT NULL AND NEW.generation IS NOT OLD.generation
BEGIN
  UPDATE files SET movie_seconds = NULL WHERE id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS files_public_id AFTER INSERT ON files
WHEN NEW.public_id IS NULL
BEGIN
  UPDATE files SET public_id = CASE WHEN NEW.id = 0 THEN '00000000000000000000000000000000'
                                    ELSE lower(hex(randomblob(16))) END
  WHERE id = NEW.id;
END;
CREATE UNIQUE INDEX IF NOT EXISTS files_public_live ON files(public_id) WHERE displaced IS NULL;
INSERT OR IGNORE INTO files (id, parent, name, dir, size) VALUES (0, 0, '', 1, 0);
CREATE INDEX IF NOT EXISTS files_by_parent ON files(parent);
CREATE UNIQUE INDEX IF NOT EXISTS files_live ON files(parent, name) WHERE displaced IS NULL;
CREATE INDEX IF NOT EXISTS files_displaced ON files(displaced) WHERE displaced IS NOT NULL;
CREATE INDEX IF NOT EXISTS files_pinned ON files(displaced) WHERE pinned = 1;
CREATE TABLE IF NOT EXISTS ids (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  next INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS objects (
  hash BLOB PRIMARY KEY,
  len INTEGER NOT NULL,
  resident INTEGER NOT NULL DEFAULT 0,
  last_used INTEGER NOT NULL DEFAULT 0,
  dirty_seq INTEGER
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS blocks (
  file_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,
  idx INTEGER NOT NULL,
  byte_offset INTEGER NOT NULL,
  hash BLOB NOT NULL REFERENCES objects(hash),
  PRIMARY KEY (file_id, idx)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS locations (
  hash BLOB PRIMARY KEY REFERENCES objects(hash),
  okey TEXT NOT NULL,
  offset INTEGER NOT NULL,
  sealed_len INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS locations_by_okey ON locations(okey);
CREATE TABLE IF NOT EXISTS pin_failures (
  file_id INTEGER PRIMARY KEY REFERENCES files(id) ON DELETE CASCADE,
  at INTEGER NOT NULL,
  reason TEXT NOT NULL,
  stalled_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS streams (
  file_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY (file_id, name)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS pending (
  session INTEGER NOT NULL,
  hash BLOB NOT NULL REFERENCES objects(hash),
  PRIMARY KEY (session, hash)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS pending_by_hash ON pending(hash);
CREATE TABLE IF NOT EXISTS staged_map (
  session INTEGER NOT NULL,
  byte_offset INTEGER NOT NULL,
  len INTEGER NOT NULL,
  hash BLOB NOT NULL,
  PRIMARY KEY (session, byte_offset)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS staged_file (
  session INTEGER PRIMARY KEY,
  path TEXT NOT NULL,
  dev INTEGER NOT NULL,
  ino INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS staged_stamp (
  session INTEGER PRIMARY KEY,
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS installing (
  file_id INTEGER PRIMARY KEY REFERENCES files(id) ON DELETE CASCADE,
  session INTEGER NOT NULL,
  version INTEGER NOT NULL,
  started INTEGER NOT NULL,
  size INTEGER,
  mtime INTEGER
);
CREATE TABLE IF NOT EXISTS payload_claims (
  okey TEXT PRIMARY KEY,
  at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS compaction_holds (
  okey TEXT PRIMARY KEY,
  new TEXT
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS compaction_asks (
  okey TEXT PRIMARY KEY,
  new TEXT NOT NULL,
  ranges TEXT NOT NULL,
  versions TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS ship_epoch (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  n INTEGER NOT NULL
);
INSERT OR IGNORE INTO ship_epoch (only, n) VALUES (0, 0);
CREATE TABLE IF NOT EXISTS ship_intents (
  parts BLOB PRIMARY KEY
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS blocks_by_offset ON blocks(file_id, byte_offset);
CREATE INDEX IF NOT EXISTS blocks_by_hash ON blocks(hash);
CREATE INDEX IF NOT EXISTS objects_dirty ON objects(dirty_seq) WHERE dirty_seq IS NOT NULL;
CREATE INDEX IF NOT EXISTS objects_recency ON objects(last_used);
CREATE INDEX IF NOT EXISTS objects_evict ON objects(last_used) WHERE resident = 1 AND dirty_seq IS NULL;
CREATE INDEX IF NOT EXISTS objects_speculative ON objects(last_used, len) WHERE resident = 1 AND last_used < 0;
CREATE TABLE IF NOT EXISTS used_high (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  hw INTEGER NOT NULL
);
INSERT OR IGNORE INTO used_high (only, hw) VALUES (0, 0);
CREATE TRIGGER IF NOT EXISTS used_high_del AFTER DELETE ON objects
WHEN OLD.last_used > (SELECT hw FROM used_high WHERE only = 0)
BEGIN
  UPDATE used_high SET hw = OLD.last_used WHERE only = 0;
END;
CREATE TRIGGER IF NOT EXISTS used_high_down AFTER UPDATE OF last_used ON objects
WHEN NEW.last_used < OLD.last_used AND OLD.last_used > (SELECT hw FROM used_high WHERE only = 0)
BEGIN
  UPDATE used_high SET hw = OLD.last_used WHERE only = 0;
END;
CREATE TABLE IF NOT EXISTS residency_totals (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  resident_bytes INTEGER NOT NULL CHECK (typeof(resident_bytes) = 'integer' AND resident_bytes >= 0)
);
INSERT OR IGNORE INTO residency_totals (only, resident_bytes) VALUES (0, 0);
CREATE TABLE IF NOT EXISTS map_version (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  v INTEGER NOT NULL
);
INSERT OR IGNORE INTO map_version (only, v) VALUES (0, 0);
CREATE TRIGGER IF NOT EXISTS map_files_ins AFTER INSERT ON files
BEGIN
  UPDATE map_version SET v = v + 1 WHERE only = 0;
END;
DROP TRIGGER IF EXISTS map_files_upd;
CREATE TRIGGER IF NOT EXISTS map_files_upd_v2
AFTER UPDATE OF id, parent, name, dir, size, pinned, mtime, displaced, generation ON files
BEGIN
  UPDATE map_version SET v = v + 1 WHERE only = 0;
END;
CREATE TRIGGER IF NOT EXISTS map_files_del AFTER DELETE ON files
BEGIN
  UPDATE map_version SET v = v + 1 WHERE only = 0;
END;
CREATE TRIGGER IF NOT EXISTS map_loc_ins AFTER INSERT ON locations
BEGIN
  UPDATE map_version SET v = v + 1 WHERE only = 0;
END;
CREATE TRIGGER IF NOT EXISTS map_loc_upd AFTER UPDATE ON locations
BEGIN
  UPDATE map_version SET v = v + 1 WHERE only = 0;
END;
CREATE TRIGGER IF NOT EXISTS map_loc_del AFTER DELETE ON locations
BEGIN
  UPDATE map_version SET v = v + 1 WHERE only = 0;
END;
CREATE TRIGGER IF NOT EXISTS map_streams_ins AFTER INSERT ON streams
BEGIN
  UPDATE map_version SET v = v + 1 WHERE only = 0;
END;
CREATE TRIGGER IF NOT EXISTS map_streams_upd AFTER UPDATE ON streams
BEGIN
  UPDATE map_version SET v = v + 1 WHERE only = 0;
END;
CREATE TRIGGER IF NOT EXISTS map_streams_del AFTER DELETE ON streams
BEGIN
  UPDATE map_version SET v = v + 1 WHERE only = 0;
END;
CREATE TABLE IF NOT EXISTS snapshot_state (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  generation INTEGER NOT NULL,
  digest BLOB NOT NULL,
  map_version INTEGER NOT NULL,
  at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS snapshot_pending (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  generation INTEGER NOT NULL,
  id BLOB NOT NULL,
  at INTEGER NOT NULL,
  digest BLOB,
  len INTEGER,
  map_version INTEGER
);
CREATE TABLE IF NOT EXISTS snapshot_generations (
  generation INTEGER PRIMARY KEY,
  refs_known INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS snapshot_refs (
  okey TEXT NOT NULL,
  generation INTEGER NOT NULL,
  PRIMARY KEY (okey, generation)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS snapshot_refs_by_generation ON snapshot_refs(generation);
CREATE TABLE IF NOT EXISTS snapshot_passed_over (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  generation INTEGER NOT NULL,
  digest BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS manifest_dirty (
  id INTEGER PRIMARY KEY
) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS man_files_ins AFTER INSERT ON files
BEGIN
  INSERT INTO manifest_dirty (id) SELECT NEW.id WHERE NOT EXISTS (SELECT 1 FROM manifest_dirty WHERE id = NEW.id);
END;
CREATE TRIGGER IF NOT EXISTS man_files_upd
AFTER UPDATE OF id, parent, name, dir, size, pinned, mtime, displaced, generation ON files
BEGIN
  INSERT INTO manifest_dirty (id) SELECT NEW.id WHERE NOT EXISTS (SELECT 1 FROM manifest_dirty WHERE id = NEW.id);
END;
CREATE TRIGGER IF NOT EXISTS man_files_del AFTER DELETE ON files
BEGIN
  INSERT INTO manifest_dirty (id) SELECT OLD.id WHERE NOT EXISTS (SELECT 1 FROM manifest_dirty WHERE id = OLD.id);
END;
CREATE TRIGGER IF NOT EXISTS man_blocks_ins AFTER INSERT ON blocks
BEGIN
  INSERT INTO manifest_dirty (id) SELECT NEW.file_id
  WHERE NOT EXISTS (SELECT 1 FROM manifest_dirty WHERE id = NEW.file_id);
END;
CREATE TRIGGER IF NOT EXISTS man_blocks_upd AFTER UPDATE ON blocks
BEGIN
  INSERT INTO manifest_dirty (id) SELECT NEW.file_id
  WHERE NOT EXISTS (SELECT 1 FROM manifest_dirty WHERE id = NEW.file_id);
END;
CREATE TRIGGER IF NOT EXISTS man_blocks_del AFTER DELETE ON blocks
BEGIN
  INSERT INTO manifest_dirty (id) SELECT OLD.file_id
  WHERE NOT EXISTS (SELECT 1 FROM manifest_dirty WHERE id = OLD.file_id);
END;
CREATE TRIGGER IF NOT EXISTS man_loc_ins AFTER INSERT ON locations
BEGIN
  INSERT INTO manifest_dirty (id) SELECT DISTINCT b.file_id FROM blocks b
  WHERE b.hash = NEW.hash AND NOT EXISTS (SELECT 1 FROM manifest_dirty m WHERE m.id = b.file_id);
END;
CREATE TRIGGER IF NOT EXISTS man_loc_upd AFTER UPDATE ON locations
BEGIN
  INSERT INTO manifest_dirty (id) SELECT DISTINCT b.file_id FROM blocks b
  WHERE b.hash = NEW.hash AND NOT EXISTS (SELECT 1 FROM manifest_dirty m WHERE m.id = b.file_id);
END;
CREATE TRIGGER IF NOT EXISTS man_loc_del AFTER DELETE ON locations
BEGIN
  INSERT INTO manifest_dirty (id) SELECT DISTINCT b.file_id FROM blocks b
  WHERE b.hash = OLD.hash AND NOT EXISTS (SELECT 1 FROM manifest_dirty m WHERE m.id = b.file_id);
END;
CREATE TRIGGER IF NOT EXISTS man_streams_ins AFTER INSERT ON streams
BEGIN
  INSERT INTO manifest_dirty (id) SELECT NEW.file_id
  WHERE NOT EXISTS (SELECT 1 FROM manifest_dirty WHERE id = NEW.file_id);
END;
CREATE TRIGGER IF NOT EXISTS man_streams_upd AFTER UPDATE ON streams
BEGIN
  INSERT INTO manifest_dirty (id) SELECT NEW.file_id
  WHERE NOT EXISTS (SELECT 1 FROM manifest_dirty WHERE id = NEW.file_id);
END;
CREATE TRIGGER IF NOT EXISTS man_streams_del AFTER DELETE ON streams
BEGIN
  INSERT INTO manifest_dirty (id) SELECT OLD.file_id
  WHERE NOT EXISTS (SELECT 1 FROM manifest_dirty WHERE id = OLD.file_id);
END;
CREATE TABLE IF NOT EXISTS publication (
  public_id TEXT PRIMARY KEY,
  version INTEGER NOT NULL,
  kind TEXT NOT NULL,
  manifest_key TEXT,
  conflict INTEGER,
  digest BLOB,
  seq INTEGER,
  adopted_generation INTEGER,
  first_seq INTEGER,
  base_streams BLOB,
  feed_generation INTEGER
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS publication_pending (
  public_id TEXT PRIMARY KEY,
  op_id TEXT NOT NULL UNIQUE,
  expected INTEGER NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('live', 'tombstone')),
  incarnation INTEGER NOT NULL,
  manifest BLOB NOT NULL,
  packs TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  last_error TEXT,
  digest BLOB,
  parked INTEGER NOT NULL DEFAULT 0,
  refused TEXT
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS publication_lost (
  public_id TEXT PRIMARY KEY,
  op_id TEXT NOT NULL,
  expected INTEGER NOT NULL,
  kind TEXT NOT NULL,
  incarnation INTEGER NOT NULL,
  manifest BLOB NOT NULL,
  packs TEXT NOT NULL,
  digest BLOB,
  winner INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS slots_left (
  parent INTEGER NOT NULL,
  name TEXT NOT NULL COLLATE NOCASE,
  id INTEGER NOT NULL,
  at INTEGER NOT NULL,
  PRIMARY KEY (parent, name)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS held_aside (
  id INTEGER PRIMARY KEY,
  at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS created_empty (
  id INTEGER PRIMARY KEY REFERENCES files(id) ON DELETE CASCADE,
  at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS staged_packs (
  okey TEXT PRIMARY KEY,
  promoted INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS drive_layout (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  layout INTEGER NOT NULL CHECK (layout = 2)
);
CREATE TABLE IF NOT EXISTS publication_fence (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  incarnation INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS conflict_copies (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  count INTEGER NOT NULL DEFAULT 0,
  latest_original TEXT NOT NULL DEFAULT '',
  latest_copy TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS feed_cursor (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  cursor TEXT,
  incarnation INTEGER,
  seq INTEGER NOT NULL DEFAULT 0,
  walking INTEGER NOT NULL DEFAULT 0,
  cold INTEGER NOT NULL DEFAULT 0,
  refused INTEGER NOT NULL DEFAULT 0,
  walk_as_of TEXT
);
CREATE TABLE IF NOT EXISTS remote_ahead (
  public_id TEXT PRIMARY KEY,
  version INTEGER NOT NULL,
  kind TEXT NOT NULL,
  manifest_key TEXT,
  seq INTEGER NOT NULL,
  first_seq INTEGER,
  device TEXT NOT NULL,
  reason TEXT NOT NULL,
  parent TEXT
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS folder_alias (
  loser_public_id TEXT PRIMARY KEY,
  canonical_public_id TEXT NOT NULL,
  mine INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS heads_seen (
  public_id TEXT PRIMARY KEY
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS walk_report (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  incarnation INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ns_changes (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ns_epoch (
  only INTEGER PRIMARY KEY CHECK (only = 0),
  epoch INTEGER NOT NULL
);
INSERT OR IGNORE INTO ns_epoch (only, epoch) VALUES (0, abs(random() >> 1) + 1);
CREATE TRIGGER IF NOT EXISTS ns_files_ins AFTER INSERT ON files
BEGIN
  INSERT INTO ns_changes (id) VALUES (NEW.id);
END;
CREATE TRIGGER IF NOT EXISTS ns_files_upd AFTER UPDATE OF parent, name, size, generation, displaced, pinned ON files
BEGIN
  INSERT INTO ns_changes (id) VALUES (NEW.id);
END;
CREATE TRIGGER IF NOT EXISTS ns_files_del AFTER DELETE ON files
BEGIN
  INSERT INTO ns_changes (id) VALUES (OLD.id);
END;
CREATE TRIGGER IF NOT EXISTS ns_trim AFTER INSERT ON ns_changes
BEGIN
  DELETE FROM ns_changes WHERE seq <= NEW.seq - 100000;
END;
CREATE TABLE IF NOT EXISTS remote_uploads (
  file_id INTEGER PRIMARY KEY,
  device TEXT NOT NULL,
  device_name TEXT,
  sent INTEGER NOT NULL,
  heard_ms INTEGER NOT NULL,
  progress_ms INTEGER NOT NULL,
  started_ms INTEGER NOT NULL,
  missing_ms INTEGER
);
CREATE TABLE IF NOT EXISTS remote_apply (
  only INTEGER PRIMARY KEY CHECK (only = 0)
);
CREATE TRIGGER IF NOT EXISTS remote_upload_held_upd
AFTER UPDATE OF parent, name, dir, size, pinned, mtime, displaced, generation ON files
WHEN EXISTS (SELECT 1 FROM remote_uploads WHERE file_id = OLD.id) AND NOT EXISTS (SELECT 1 FROM remote_apply)
BEGIN
  SELECT RAISE(ABORT, 'uploading-elsewhere');
END;
CREATE TRIGGER IF NOT EXISTS remote_upload_held_del AFTER DELETE ON files
WHEN EXISTS (SELECT 1 FROM remote_uploads WHERE file_id = OLD.id) AND NOT EXISTS (SELECT 1 FROM remote_apply)
BEGIN
  SELECT RAISE(ABORT, 'uploading-elsewhere');
END;
)sql";

// A resident object counts its len, anything else 0; likewise a dirty one for owed bytes. A missing
// object counts 0.
constexpr std::string_view kResidency = R"sql(
CREATE TRIGGER residency_v3_block_unique BEFORE INSERT ON blocks
WHEN EXISTS (SELECT 1 FROM blocks WHERE file_id = NEW.file_id AND idx = NEW.idx)
BEGIN
  SELECT RAISE(ABORT, 'blocks row already exists: delete it first, a REPLACE would skip the residency counters');
END;
CREATE TRIGGER residency_v3_block_in AFTER INSERT ON blocks
BEGIN
  UPDATE files SET
    local_bytes = local_bytes + COALESCE((SELECT CASE WHEN resident = 1 THEN len ELSE 0 END FROM objects WHERE hash = NEW.hash), 0),
    owed_bytes = owed_bytes + COALESCE((SELECT CASE WHEN dirty_seq IS NOT NULL THEN len ELSE 0 END FROM objects WHERE hash = NEW.hash), 0)
  WHERE id = NEW.file_id;
END;
CREATE TRIGGER residency_v3_block_out AFTER DELETE ON blocks
BEGIN
  UPDATE files SET
    local_bytes = local_bytes - COALESCE((SELECT CASE WHEN resident = 1 THEN len ELSE 0 END FROM objects WHERE hash = OLD.hash), 0),
    owed_bytes = owed_bytes - COALESCE((SELECT CASE WHEN dirty_seq IS NOT NULL THEN len ELSE 0 END FROM objects WHERE hash = OLD.hash), 0)
  WHERE id = OLD.file_id;
END;
CREATE TRIGGER residency_v3_block_moved AFTER UPDATE OF hash, file_id ON blocks
BEGIN
  UPDATE files SET
    local_bytes = local_bytes - COALESCE((SELECT CASE WHEN resident = 1 THEN len ELSE 0 END FROM objects WHERE hash = OLD.hash), 0),
    owed_bytes = owed_bytes - COALESCE((SELECT CASE WHEN dirty_seq IS NOT NULL THEN len ELSE 0 END FROM objects WHERE hash = OLD.hash), 0)
  WHERE id = OLD.file_id;
  UPDATE files SET
    local_bytes = local_bytes + COALESCE((SELECT CASE WHEN resident = 1 THEN len ELSE 0 END FROM objects WHERE hash = NEW.hash), 0),
    owed_bytes = owed_bytes + COALESCE((SELECT CASE WHEN dirty_seq IS NOT NULL THEN len ELSE 0 END FROM objects WHERE hash = NEW.hash), 0)
  WHERE id = NEW.file_id;
END;
CREATE TRIGGER residency_v3_object_in AFTER INSERT ON objects
BEGIN
  UPDATE files SET
    local_bytes = (SELECT COALESCE(SUM(CASE WHEN o.resident = 1 THEN o.len ELSE 0 END), 0)
                   FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = files.id),
    owed_bytes = (SELECT COALESCE(SUM(CASE WHEN o.dirty_seq IS NOT NULL THEN o.len ELSE 0 END), 0)
                  FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = files.id)
  WHERE id IN (SELECT file_id FROM blocks WHERE hash = NEW.hash);
  UPDATE residency_totals SET resident_bytes = resident_bytes + NEW.len WHERE only = 0 AND NEW.resident = 1;
END;
CREATE TRIGGER residency_v3_object_out AFTER DELETE ON objects
BEGIN
  UPDATE files SET
    local_bytes = (SELECT COALESCE(SUM(CASE WHEN o.resident = 1 THEN o.len ELSE 0 END), 0)
                   FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = files.id),
    owed_bytes = (SELECT COALESCE(SUM(CASE WHEN o.dirty_seq IS NOT NULL THEN o.len ELSE 0 END), 0)
                  FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = files.id)
  WHERE id IN (SELECT file_id FROM blocks WHERE hash = OLD.hash);
  UPDATE residency_totals SET resident_bytes = resident_bytes - OLD.len WHERE only = 0 AND OLD.resident = 1;
END;
CREATE TRIGGER residency_v3_object_changed AFTER UPDATE OF resident, dirty_seq, len ON objects
WHEN (OLD.resident = 1) IS NOT (NEW.resident = 1)
  OR (OLD.dirty_seq IS NULL) IS NOT (NEW.dirty_seq IS NULL)
  OR OLD.len IS NOT NEW.len
BEGIN
  UPDATE files SET
    local_bytes = local_bytes
      + ((CASE WHEN NEW.resident = 1 THEN NEW.len ELSE 0 END) - (CASE WHEN OLD.resident = 1 THEN OLD.len ELSE 0 END))
        * (SELECT COUNT(*) FROM blocks b WHERE b.file_id = files.id AND b.hash = NEW.hash),
    owed_bytes = owed_bytes
      + ((CASE WHEN NEW.dirty_seq IS NOT NULL THEN NEW.len ELSE 0 END) - (CASE WHEN OLD.dirty_seq IS NOT NULL THEN OLD.len ELSE 0 END))
        * (SELECT COUNT(*) FROM blocks b WHERE b.file_id = files.id AND b.hash = NEW.hash)
  WHERE id IN (SELECT file_id FROM blocks WHERE hash = NEW.hash);
  UPDATE residency_totals SET resident_bytes = resident_bytes
    + (CASE WHEN NEW.resident = 1 THEN NEW.len ELSE 0 END) - (CASE WHEN OLD.resident = 1 THEN OLD.len ELSE 0 END)
  WHERE only = 0;
END;
CREATE TRIGGER residency_v3_object_hash_fixed BEFORE UPDATE OF hash ON objects
WHEN OLD.hash IS NOT NEW.hash
BEGIN
  SELECT RAISE(ABORT, 'an object hash names its content and cannot change');
END;
CREATE TRIGGER residency_v3_object_len_in BEFORE INSERT ON objects
WHEN NOT (typeof(NEW.len) = 'integer' AND NEW.len BETWEEN 0 AND 4294967295)
BEGIN
  SELECT RAISE(ABORT, 'object len must be an integer in 0..=4294967295');
END;
CREATE TRIGGER residency_v3_object_len_set BEFORE UPDATE OF len ON objects
WHEN NOT (typeof(NEW.len) = 'integer' AND NEW.len BETWEEN 0 AND 4294967295)
BEGIN
  SELECT RAISE(ABORT, 'object len must be an integer in 0..=4294967295');
END;
)sql";

// The triggers of kResidency, by which residency_state recognises the current set. A trigger added
// to, removed from or renamed in that text has to change here and in kResidencyTriggers too;
// otherwise the check never succeeds and install_residency rebuilds and recounts on each call. A
// changed body needs a new name, since names are compared and not the SQL.
const char* const kResidencyNames[kResidencyTriggers] = {
    "residency_v3_block_unique",   "residency_v3_block_in",          "residency_v3_block_out",
    "residency_v3_block_moved",    "residency_v3_object_in",         "residency_v3_object_out",
    "residency_v3_object_changed", "residency_v3_object_hash_fixed", "residency_v3_object_len_in",
    "residency_v3_object_len_set"};

// For a files table created without the counters, which CREATE TABLE IF NOT EXISTS leaves as it
// is. Index 0 is local_bytes and index 1 owed_bytes; install_residency_locked relies on that
// order. Keep them equal to the same two lines in kSchema. SQLite adds a NOT NULL column only with
// a default that is not null, and 0 also passes the CHECK.
constexpr std::string_view kCounterColumns[] = {
    "local_bytes INTEGER NOT NULL DEFAULT 0 CHECK (typeof(local_bytes) = 'integer' AND local_bytes >= 0)",
    "owed_bytes INTEGER NOT NULL DEFAULT 0 CHECK (typeof(owed_bytes) = 'integer' AND owed_bytes >= 0)"};

struct ResidencyState {
  // False as well when only one of the two counter columns exists.
  bool columns = false;
  // True when the residency triggers present are the current set, none missing and none extra.
  bool triggers = false;
};

IndexResult<ResidencyState> residency_state(sql::Conn& conn) {
  PELK_ASSIGN(auto cols, conn.query_int("SELECT COUNT(*) FROM pragma_table_info('files') "
                                        "WHERE name IN ('local_bytes', 'owed_bytes')"));
  std::string names;
  // Builds a list such as 'a', 'b' for the IN clause; the first name gets no comma because names
  // is still empty. The names are constants without quote marks, so they go into the SQL
  // unescaped.
  for (const char* n : kResidencyNames) names += std::string(names.empty() ? "'" : ", '") + n + "'";
  // Exactly the current set: a trigger of an older set left beside it would count every change twice.
  PELK_ASSIGN(auto exact, conn.query_int("SELECT COUNT(*) = ?1 AND COUNT(*) FILTER (WHERE name IN (" + names +
                                         ")) = ?1 FROM sqlite_master WHERE type = 'trigger' "
                                         "AND name LIKE 'residency\\_%' ESCAPE '\\'",
                                         int64_t{kResidencyTriggers}));
  // Both trigger counts must match. With the ten names above, ten current triggers and one older
  // make COUNT(*) eleven, while nine current and one older make it ten but the filtered count
  // nine; either way the answer is false. The pattern escapes its underscore because LIKE would
  // take it for any character.
  return ResidencyState{cols.value_or(0) == 2, exact.value_or(0) == 1};
}

// Expects the caller's open transaction and leaves its end to the caller, also on an error
// halfway. The state is read again because another connection may have finished the install since
// the caller's check. The order is fixed: columns before the triggers that update them, old
// triggers away before the new ones, and the recount last, to give the new triggers right values
// to build on.
IndexResult<void> install_residency_locked(sql::Conn& conn) {
  PELK_ASSIGN(ResidencyState st, residency_state(conn));
  if (!st.columns) {
    // Each column is looked up on its own, because st.columns is false with one of them present
    // too, and ADD COLUMN fails on a name the table already has.
    PELK_ASSIGN(auto have, conn.query_int("SELECT COUNT(*) FROM pragma_table_info('files') WHERE name = 'local_bytes'"));
    if (have.value_or(0) == 0) PELK_TRY(conn.exec(std::string("ALTER TABLE files ADD COLUMN ") + std::string(kCounterColumns[0])));
    PELK_ASSIGN(auto owed, conn.query_int("SELECT COUNT(*) FROM pragma_table_info('files') WHERE name = 'owed_bytes'"));
    if (owed.value_or(0) == 0) PELK_TRY(conn.exec(std::string("ALTER TABLE files ADD COLUMN ") + std::string(kCounterColumns[1])));
  }
  // st still describes the table before any column was added. With the current triggers but a new
  // column this goes on to the recount, which the column needs because it starts at 0 in every
  // row.
  if (st.columns && st.triggers) return {};
  // Whatever version the present residency triggers are, they go, and the counters are recounted
  // under the new set.
  std::vector<std::string> old;
  {
    // The names are read out in full and the statement ends with this block, so no read of
    // sqlite_master is open while the drops change it.
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                          "AND name LIKE 'residency\\_%' ESCAPE '\\'"));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      old.push_back(s.text(0));
    }
  }
  // The names come from the database and not from kResidencyNames, so triggers of another set go
  // as well. All must be gone before the next step: kResidency creates without IF NOT EXISTS, and
  // a name still present would fail the install.
  for (const std::string& name : old) PELK_TRY(conn.exec("DROP TRIGGER IF EXISTS \"" + name + "\""));
  // From here on a change to blocks or objects moves the counters with it. A 100-byte object that
  // turns resident and fills two blocks of a file adds 200 to that file's local_bytes, but 100 to
  // resident_bytes, which counts an object once.
  PELK_TRY(conn.exec(kResidency));
  // Recounts from blocks and objects, whatever the counters held: a file with a 100-byte block
  // that is resident and dirty and a 50-byte block that is neither gets 100 in both columns. The
  // WHERE clause keeps the writes to rows whose counters differ. The kSchema triggers that fire on
  // updates of files name their columns, and neither counter is among them, so a recount raises no
  // map_version and marks no manifest dirty.
  PELK_TRY(conn.exec(
      "UPDATE files SET "
      "local_bytes = (SELECT COALESCE(SUM(CASE WHEN o.resident = 1 THEN o.len ELSE 0 END), 0) "
      "  FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = files.id), "
      "owed_bytes = (SELECT COALESCE(SUM(CASE WHEN o.dirty_seq IS NOT NULL THEN o.len ELSE 0 END), 0) "
      "  FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = files.id) "
      "WHERE local_bytes IS NOT (SELECT COALESCE(SUM(CASE WHEN o.resident = 1 THEN o.len ELSE 0 END), 0) "
      "  FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = files.id) "
      "OR owed_bytes IS NOT (SELECT COALESCE(SUM(CASE WHEN o.dirty_seq IS NOT NULL THEN o.len ELSE 0 END), 0) "
      "  FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = files.id);"
      "UPDATE residency_totals SET resident_bytes = "
      "(SELECT COALESCE(SUM(len), 0) FROM objects WHERE resident = 1) WHERE only = 0;"));
  return {};
}

}  // namespace

std::string_view schema_text() { return kSchema; }
// The array has kResidencyTriggers entries and no null at its end, so a caller has to stop at that
// count.
const char* const* residency_trigger_names() { return kResidencyNames; }

// Finds out whether kSchema would change anything by running it with writes forbidden. A CREATE IF
// NOT EXISTS whose object is there, or a DROP IF EXISTS whose object is not, needs no write and
// succeeds. The seed INSERTs are refused even when their rows exist, so a current schema gives
// exactly kSeedStatements refusals. Objects are known by name alone: a changed trigger needs a new
// name and a DROP of the old one, as map_files_upd_v2 has.
IndexResult<bool> schema_is_current(sql::Conn& conn) {
  // The walk below cannot tell whether a seed row exists, as its INSERT is refused either way, so
  // the rows are asked for here. A failed query means not current, since on an empty database the
  // tables it names are missing. A seed added to kSchema belongs in this query and in
  // kSeedStatements.
  auto probe = conn.query_int(
      "SELECT EXISTS (SELECT 1 FROM files WHERE id = 0) AND EXISTS (SELECT 1 FROM ship_epoch WHERE only = 0) "
      "AND EXISTS (SELECT 1 FROM residency_totals WHERE only = 0) AND EXISTS (SELECT 1 FROM map_version WHERE only = 0) "
      "AND EXISTS (SELECT 1 FROM ns_epoch WHERE only = 0) AND EXISTS (SELECT 1 FROM used_high WHERE only = 0)");
  if (!probe || probe->value_or(0) == 0) return false;

  // The setting belongs to the connection and outlasts this function. The loop therefore leaves by
  // break and not by return, which would skip turning it off and leave the connection unable to
  // write.
  PELK_TRY(conn.pragma("query_only", "1"));
  int refused = 0;
  bool reached_end = true;
  std::string_view rest = kSchema;
  while (true) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Compiles the first statement of rest and points tail at the text after it. A trigger with
    // its inner semicolons is one statement.
    int rc = sqlite3_prepare_v2(conn.raw(), rest.data(), static_cast<int>(rest.size()), &raw, &tail);
    // Compiling already looks up the tables, so an index or trigger on a missing table fails here.
    // That settles the answer, and the rest need not be walked.
    if (rc != SQLITE_OK) {
      reached_end = false;
      break;
    }
    if (raw == nullptr) break;  // only white space was left
    sql::Stmt stmt(raw, true);
    // Moved on before the statement runs, because a refusal continues straight to the next round
    // and would otherwise compile the same statement again without end.
    rest = rest.substr(static_cast<size_t>(tail - rest.data()));
    auto ran = stmt.run();
    if (!ran) {
      // Either a seed or something missing; the total tells which. Any other error ends the walk
      // and is answered as not current, not passed on.
      if (ran.error().primary() == SQLITE_READONLY) {
        ++refused;
        continue;
      }
      reached_end = false;
      break;
    }
  }
  PELK_TRY(conn.pragma("query_only", "0"));
  // kSchema has six seed INSERTs, so six refusals mean nothing else wanted to write, and a single
  // missing trigger makes seven. The count alone is not enough: a walk cut short after the last
  // seed would show six too.
  return reached_end && refused == kSeedStatements;
}

// Serves a new database as well as one that lacks some objects. The first check runs before any
// transaction, so a current schema never has one begun for it. The caller must have none open,
// since this begins its own.
IndexResult<void> install_schema(sql::Conn& conn) {
  PELK_ASSIGN(bool current, schema_is_current(conn));
  if (current) return {};
  PELK_TRY(conn.begin());
  // PELK_TRY and PELK_ASSIGN return from the function they stand in. Here that is only the lambda,
  // so the rollback after it runs on every path.
  auto body = [&]() -> IndexResult<void> {
    // Another connection may have installed the schema since the first check. Returning without a
    // commit loses nothing, as nothing has been written.
    PELK_ASSIGN(bool now_current, schema_is_current(conn));
    if (now_current) return {};
    // Over an existing database this adds what is missing. The seeds are INSERT OR IGNORE, so
    // map_version, ship_epoch and the random ns_epoch keep the values they have. Inside the
    // transaction, no other connection sees the retired trigger dropped before its successor
    // exists.
    PELK_TRY(conn.exec(kSchema));
    PELK_TRY(conn.commit());
    return {};
  };
  auto r = body();
  // After an error this takes back the statements already run; after a commit there is nothing
  // left to undo. r is set before it, so the answer stays that of the body.
  conn.rollback();
  return r;
}

// Adds a partial index over the files rows that kTransfersWhere selects. The index is not part of
// kSchema, so schema_is_current does not look for it and the check is made here, by name: a
// changed kTransfersWhere under the same index name leaves an existing index as it is.
IndexResult<void> install_transfers_index(sql::Conn& conn) {
  const std::string probe = "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'files_transfers')";
  PELK_ASSIGN(auto have, conn.query_int(probe));
  if (have.value_or(0) != 0) return {};
  PELK_TRY(conn.begin());
  auto body = [&]() -> IndexResult<void> {
    // The condition is spliced in because a partial index takes no bound parameters. SQLite uses
    // the index only for queries whose WHERE implies this condition. IF NOT EXISTS covers an index
    // another connection created after the probe.
    PELK_TRY(conn.exec("CREATE INDEX IF NOT EXISTS files_transfers ON files(id) WHERE " + std::string(kTransfersWhere)));
    PELK_TRY(conn.commit());
    return {};
  };
  auto r = body();
  conn.rollback();
  return r;
}

// Needs files, blocks, objects and residency_totals, so install_schema runs first. Dropping,
// creating and recounting share one transaction, so no other connection can change blocks or
// objects while no trigger is counting.
IndexResult<void> install_residency(sql::Conn& conn) {
  PELK_ASSIGN(ResidencyState st, residency_state(conn));
  if (st.columns && st.triggers) return {};
  PELK_TRY(conn.begin());
  auto r = install_residency_locked(conn);
  if (r) {
    // A failed commit replaces the success in r; otherwise the caller would be told the counters
    // are in place after the rollback below had discarded them.
    if (auto c = conn.commit(); !c) r = Err(IndexError(c.error()));
  }
  conn.rollback();
  return r;
}

}  // namespace pelk::index
