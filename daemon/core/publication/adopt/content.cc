/*
 * Brings one file row in line with a manifest row. content compares the installed block map with
 * the manifest's and, when they differ, replaces the blocks, records where each one lies, clears
 * upload marks that only the old map justified and moves the generation on; size and time are
 * written last. streams compares and replaces the named streams on its own, as content leaves them
 * alone. The steps are separate statements, so they count on the caller's transaction to make them
 * one change.
 */
#include "daemon/core/publication/adopt/content.h"

#include <algorithm>
#include <string>

#include "daemon/core/index/blocks/install.h"

namespace pelk::adopt {

using index::IndexResult;

IndexResult<std::vector<ListedBlock>> block_list(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT idx, byte_offset, hash FROM blocks WHERE file_id = ?1 ORDER BY idx"));
  s.bind(1, id);
  std::vector<ListedBlock> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    PELK_ASSIGN(auto hash, s.hash(2));
    out.push_back(ListedBlock{s.int64(0), s.int64(1), hash});
  }
  return out;
}

IndexResult<bool> same_map(sql::Conn& conn, int64_t id, const manifest::CommittedRow& row) {
  PELK_ASSIGN(auto listed, block_list(conn, id));
  // Equal lengths let the loop index both lists together. The comparison goes by position, so it
  // also counts on the manifest listing its blocks in idx order, as the query does.
  if (listed.size() != row.blocks.size()) return false;
  for (size_t i = 0; i < listed.size(); ++i) {
    const auto& b = row.blocks[i];
    if (listed[i] != ListedBlock{b.idx, static_cast<int64_t>(b.byte_offset), b.hash}) return false;
  }
  return true;
}

namespace {

IndexResult<void> size_and_time(sql::Conn& conn, int64_t id, const manifest::CommittedRow& row) {
  // The comparison in the WHERE leaves a row that already has both values unwritten.
  PELK_TRY(conn.run("UPDATE files SET size = ?2, mtime = ?3 WHERE id = ?1 AND (size <> ?2 OR mtime <> ?3)", id,
                    static_cast<int64_t>(row.size), static_cast<int64_t>(row.mtime)));
  return {};
}

}  // namespace

IndexResult<void> content(sql::Conn& conn, const ApplyScope& scope, int64_t id, const manifest::CommittedRow& row) {
  if (row.dir) return size_and_time(conn, id, row);
  // Read before the DELETE below, because the last loop needs the hashes the row used to hold.
  PELK_ASSIGN(auto old, block_list(conn, id));
  PELK_ASSIGN(bool same, same_map(conn, id, row));
  if (same) return size_and_time(conn, id, row);

  PELK_TRY(conn.run("DELETE FROM blocks WHERE file_id = ?1", id));
  const std::string mine = scope.identity.prefix + "c/" + scope.identity.device + "/%";
  for (const auto& b : row.blocks) {
    {
      // A hash already known keeps its row and with it any dirty_seq, which the locations
      // statement below tests.
      PELK_ASSIGN(sql::Stmt s,
                  conn.cached("INSERT INTO objects (hash, len) VALUES (?1, ?2) ON CONFLICT(hash) DO NOTHING"));
      s.bind(1, sql::Blob{b.hash}).bind(2, b.len);
      PELK_TRY(s.run());
    }
    {
      PELK_ASSIGN(sql::Stmt s,
                  conn.cached("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (?1, ?2, ?3, ?4)"));
      s.bind(1, id).bind(2, b.idx).bind(3, static_cast<int64_t>(b.byte_offset)).bind(4, sql::Blob{b.hash});
      PELK_TRY(s.run());
    }
    {
      // A hash without a location simply gets the manifest's; the WHERE only guards moving an
      // existing one. This row's own blocks entry is already in place here, so without the test
      // against ?5 the row itself would count as another user of the block and hold the old
      // location.
      PELK_ASSIGN(sql::Stmt s,
                  conn.cached("INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (?1, ?2, ?3, ?4) "
                              "ON CONFLICT(hash) DO UPDATE SET okey = excluded.okey, offset = excluded.offset, "
                              "sealed_len = excluded.sealed_len "
                              "WHERE locations.okey NOT LIKE ?6 "
                              "AND NOT EXISTS (SELECT 1 FROM blocks b JOIN files f ON f.id = b.file_id "
                              "WHERE b.hash = excluded.hash AND b.file_id <> ?5 AND f.displaced IS NULL) "
                              "AND NOT EXISTS (SELECT 1 FROM pending p WHERE p.hash = excluded.hash) "
                              "AND NOT EXISTS (SELECT 1 FROM objects o WHERE o.hash = excluded.hash "
                              "AND o.dirty_seq IS NOT NULL)"));
      s.bind(1, sql::Blob{b.hash});
      s.bind(2, scope.identity.prefix + row.packs.at(b.pack));
      s.bind(3, static_cast<int64_t>(b.offset));
      s.bind(4, b.sealed_len);
      s.bind(5, id);
      s.bind(6, mine);
      PELK_TRY(s.run());
    }
  }
  // Runs after the new map is in, so a block in both maps still counts as held. Going from blocks
  // A, B to B, C can clear the mark of A only, and not even that while another file or a pending
  // row uses A.
  for (const auto& b : old) {
    PELK_ASSIGN(sql::Stmt s,
                conn.cached("UPDATE objects SET dirty_seq = NULL WHERE hash = ?1 AND dirty_seq IS NOT NULL "
                            "AND NOT EXISTS (SELECT 1 FROM blocks b WHERE b.hash = objects.hash) "
                            "AND NOT EXISTS (SELECT 1 FROM pending p WHERE p.hash = objects.hash)"));
    s.bind(1, sql::Blob{b.hash});
    PELK_TRY(s.run());
  }
  // The generation moves before feed_generation copies it; the other way round, publication would
  // hold the number from before this change.
  PELK_TRY(index::bump_generation(conn, id));
  PELK_TRY(
      conn.run("UPDATE publication SET feed_generation = (SELECT generation FROM files WHERE id = ?1) "
               "WHERE public_id = (SELECT public_id FROM files WHERE id = ?1)",
               id));
  return size_and_time(conn, id, row);
}

IndexResult<std::vector<manifest::Stream>> local_streams(sql::Conn& conn, int64_t id) {
  PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT name, data FROM streams WHERE file_id = ?1 ORDER BY name"));
  s.bind(1, id);
  std::vector<manifest::Stream> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.emplace_back(s.text(0), s.blob(1));
  }
  return out;
}

IndexResult<void> streams(sql::Conn& conn, int64_t id, const std::vector<manifest::Stream>& wanted) {
  auto sorted = wanted;
  // local_streams returns name order, so the wanted list is sorted too; otherwise a mere
  // difference in order would cause a rewrite.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  PELK_ASSIGN(auto local, local_streams(conn, id));
  if (local == sorted) return {};
  // One differing stream replaces them all. The old rows go first, so a name present on both sides
  // is not there twice after the inserts.
  for (const auto& [name, data] : local) {
    PELK_TRY(conn.run("DELETE FROM streams WHERE file_id = ?1 AND name = ?2", id, name));
  }
  for (const auto& [name, data] : sorted) {
    PELK_TRY(conn.run("INSERT INTO streams (file_id, name, data) VALUES (?1, ?2, ?3)", id, name, sql::Blob{data}));
  }
  return {};
}

}  // namespace pelk::adopt
