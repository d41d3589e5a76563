/*
 * Reads files' block maps and the places of sealed blocks, and records those places. Queries that
 * return blocks join blocks to objects, because a block's length and state live in its object's
 * row, and row_to_block decodes each of them by column position. read_map finds its first block
 * through block_at_on and then walks idx upward, both inside one read transaction; servable_until
 * makes a similar walk but judges what can be served. record_locations opens no transaction and
 * leaves the commit to its caller.
 */
#include <limits>

#include "daemon/core/index/blocks/pack_key.h"
#include "daemon/core/index/index.h"

namespace pelk::index {

// Columns are taken by position, so this order must change together with kBlockColumns. A query
// may append columns of its own from number 7 on, as kServable does.
IndexResult<BlockRow> row_to_block(const sql::Stmt& s) {
  BlockRow r;
  r.file_id = s.int64(0);
  r.idx = static_cast<uint32_t>(s.int64(1));
  r.byte_offset = static_cast<uint64_t>(s.int64(2));
  r.len = static_cast<uint32_t>(s.int64(3));
  PELK_ASSIGN(r.hash, s.hash(4));
  r.unsent = s.int64(5) != 0;
  r.resident = s.int64(6) != 0;
  return r;
}

namespace {

// Finds the last block that starts at or before the offset, which need not reach it: the caller
// still has to compare the offset with the block's end.
const std::string kBlockAt = std::string("SELECT ") + kBlockColumns +
                             " FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = ?1 "
                             "AND b.byte_offset <= ?2 ORDER BY b.byte_offset DESC LIMIT 1";
// Has no LIMIT: the reader stops stepping once its range is covered.
const std::string kWalk = std::string("SELECT ") + kBlockColumns +
                          " FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = ?1 AND b.idx >= ?2 "
                          "ORDER BY b.idx";
// Column 7, after the shared seven, tells whether the block's object has a recorded location.
const std::string kServable = std::string("SELECT ") + kBlockColumns +
                              ", EXISTS (SELECT 1 FROM locations l WHERE l.hash = b.hash)"
                              " FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = ?1 AND b.idx >= ?2 "
                              "ORDER BY b.idx";

// SQLite integers are signed 64-bit. A plain cast would turn an offset past the signed maximum
// negative, and "byte_offset <= ?2" would then match nothing.
int64_t clamp_signed(uint64_t v) {
  return v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                         : static_cast<int64_t>(v);
}

IndexResult<std::optional<BlockRow>> block_at_on(sql::Conn& conn, int64_t id, uint64_t offset) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare(kBlockAt));
  s.bind(1, id).bind(2, clamp_signed(offset));
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<BlockRow>();
  PELK_ASSIGN(BlockRow b, row_to_block(s));
  // The row found may end before the offset. With blocks [0, 10) and [10, 20), offset 25 finds the
  // second, whose end is 20, and the answer is none.
  if (offset >= b.end()) return std::optional<BlockRow>();
  return std::optional<BlockRow>(b);
}

IndexResult<std::optional<ReadMap>> read_map_on(sql::Conn& conn, int64_t id, uint64_t start, uint64_t end) {
  ReadMap m;
  {
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT name, dir, size, generation FROM files WHERE id = ?1"));
    s.bind(1, id);
    PELK_ASSIGN(bool row, s.step());
    if (!row) return std::optional<ReadMap>();
    m.name = s.text(0);
    m.dir = s.int64(1) != 0;
    m.size = static_cast<uint64_t>(s.int64(2));
    m.generation = s.int64(3);
  }
  // For a size of 100, the range [90, 200) stops at 100, while [100, 200) is empty and gives the
  // file's fields with no blocks. An empty range or a folder is an answer, not an error.
  uint64_t stop = std::min(end, m.size);
  if (start >= stop || m.dir) return std::optional<ReadMap>(std::move(m));
  PELK_ASSIGN(auto first, block_at_on(conn, id, start));
  // start lies below the file's size here, so a block has to cover it; its absence means a broken
  // map.
  if (!first) return Err(IndexError::BadMap{m.name, "no block covers the start of the range"});
  PELK_ASSIGN(sql::Stmt s, conn.cached(kWalk));
  s.bind(1, id).bind(2, first->idx);
  // Starts at the first block's own offset, which may lie before start. With blocks of 10 bytes,
  // the range [15, 32) moves expected through 10, 20, 30 and 40, and returns three whole blocks.
  uint64_t expected = first->byte_offset;
  while (expected < stop) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) return Err(IndexError::BadMap{m.name, "blocks end before the range does"});
    PELK_ASSIGN(BlockRow b, row_to_block(s));
    // Catches a gap as well as an overlap between neighbours.
    if (b.byte_offset != expected) return Err(IndexError::BadMap{m.name, "blocks do not tile the range"});
    expected += b.len;
    m.blocks.push_back(b);
  }
  return std::optional<ReadMap>(std::move(m));
}

}  // namespace

IndexResult<std::optional<ReadMap>> BlockOps::read_map(int64_t id, uint64_t start, uint64_t end) {
  // A deferred transaction: every read below sees one state; it is rolled back either way.
  PELK_TRY(conn_.exec("BEGIN DEFERRED"));
  // Held as a result rather than unwrapped with PELK_ASSIGN, which would return early on an error
  // and skip the rollback.
  auto answer = read_map_on(conn_, id, start, end);
  conn_.rollback();
  return answer;
}

IndexResult<std::optional<BlockRow>> BlockOps::block_at(int64_t id, uint64_t offset) {
  return block_at_on(conn_, id, offset);
}

// Returns rows in idx order without checking that they tile. To page, pass the last idx received
// plus one as the next first.
IndexResult<std::vector<BlockRow>> BlockOps::blocks_from(int64_t id, uint32_t first, uint32_t limit) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare(std::string("SELECT ") + kBlockColumns +
                                         " FROM blocks b JOIN objects o ON o.hash = b.hash WHERE b.file_id = ?1 "
                                         "AND b.idx >= ?2 ORDER BY b.idx LIMIT ?3"));
  s.bind(1, id).bind(2, first).bind(3, limit);
  std::vector<BlockRow> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    PELK_ASSIGN(BlockRow b, row_to_block(s));
    out.push_back(b);
  }
  return out;
}

IndexResult<uint32_t> BlockOps::block_count(int64_t id) {
  // Counts from the highest idx, not from the number of rows: idx 0, 1 and 5 give 6.
  PELK_ASSIGN(auto top, conn_.query_int("SELECT max(idx) FROM blocks WHERE file_id = ?1", id));
  return top ? static_cast<uint32_t>(*top + 1) : 0u;
}

// Walks from first until both the goal and min_blocks are met, or until a block can be had from
// nowhere. With resident blocks of 10 bytes, first 0, goal 25 and min_blocks 1, it takes the
// blocks at 0, 10 and 20 and answers until 30; min_blocks 5 would carry it on to 50. An until of 0
// with walked 0 means that not even the first block could be served.
IndexResult<Servable> BlockOps::servable_until(int64_t id, uint32_t first, uint64_t goal, uint64_t min_blocks) {
  PELK_ASSIGN(sql::Stmt s, conn_.cached(kServable));
  s.bind(1, id).bind(2, first);
  Servable out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    PELK_ASSIGN(BlockRow b, row_to_block(s));
    if (out.walked >= min_blocks && b.byte_offset >= goal) break;
    if (!b.resident) {
      if (s.int64(7) == 0) break;  // neither here nor on the backend
      out.to_fetch.push_back(b);
    }
    out.until = b.end();
    ++out.walked;
  }
  return out;
}

IndexResult<std::optional<Location>> BlockOps::location(const Hash& hash) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT okey, offset, sealed_len FROM locations WHERE hash = ?1"));
  s.bind(1, sql::Blob{hash});
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<Location>();
  std::string key = s.text(0);
  int64_t offset = s.int64(1);
  int64_t sealed = s.int64(2);
  // Checked before the casts below, which would wrap a negative offset or cut a length over 32
  // bits. The error carries the raw values.
  if (offset < 0 || sealed < 1 || sealed > 4294967295LL) return Err(IndexError::BadLocation{key, offset, sealed});
  return std::optional<Location>(Location{key, static_cast<uint64_t>(offset), static_cast<uint32_t>(sealed)});
}

IndexResult<void> BlockOps::record_locations(const std::string& key, const std::vector<LocationRecord>& records) {
  std::string okey = key;
  // The promoted = 0 row makes the eviction queries count the pack's objects among those not yet
  // shipped. OR IGNORE leaves an existing row alone, so a pack already marked promoted is not set
  // back.
  if (auto committed = outbox::committed_pack_key(key)) {
    okey = *committed;
    PELK_TRY(conn_.run("INSERT OR IGNORE INTO staged_packs (okey, promoted) VALUES (?1, 0)", okey));
  }
  // A hash has one location: recording it again moves it to the newer pack.
  PELK_ASSIGN(sql::Stmt s, conn_.prepare(
                               "INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (?1, ?2, ?3, ?4) "
                               "ON CONFLICT (hash) DO UPDATE SET okey = excluded.okey, offset = excluded.offset, "
                               "sealed_len = excluded.sealed_len"));
  for (const LocationRecord& r : records) {
    s.bind(1, sql::Blob{r.hash}).bind(2, okey).bind(3, clamp_signed(r.offset)).bind(4, r.sealed_len);
    PELK_TRY(s.run());
    // SQLite refuses new bindings on a statement that was stepped and not reset.
    s.reset();
  }
  return {};
}

// Answers 0 for an unknown id too, so 0 does not prove that the file exists.
IndexResult<int64_t> BlockOps::content_version(int64_t id) {
  PELK_ASSIGN(auto g, conn_.query_int("SELECT generation FROM files WHERE id = ?1", id));
  return g.value_or(0);
}

IndexResult<MapVersions> BlockOps::map_versions() {
  MapVersions v;
  PELK_ASSIGN(auto cur, conn_.query_int("SELECT v FROM map_version WHERE only = 0"));
  v.current = cur.value_or(0);
  // Stays optional, unlike current, so that having no snapshot differs from a snapshot at version
  // 0.
  PELK_ASSIGN(v.snapshotted, conn_.query_int("SELECT map_version FROM snapshot_state WHERE only = 0"));
  return v;
}

IndexResult<std::optional<double>> BlockOps::movie_seconds(int64_t id) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT movie_seconds FROM files WHERE id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  // An unknown file and a file without a stored duration give the same answer.
  if (!row || s.is_null(0)) return std::optional<double>();
  return std::optional<double>(s.real(0));
}

}  // namespace pelk::index
