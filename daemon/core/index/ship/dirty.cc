// Dirty blocks and shipments.
#include "daemon/core/index/ship/dirty.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "daemon/core/index/durability.h"
#include "daemon/core/index/index.h"

namespace pelk::index {
namespace {

sql::Bytes parts_of(const std::vector<Hash>& hashes) {
  sql::Bytes parts;
  parts.reserve(hashes.size() * 32);
  for (const Hash& h : hashes) parts.insert(parts.end(), h.begin(), h.end());
  return parts;
}

sql::Blob blob_of(const Hash& h) { return sql::Blob{std::span<const uint8_t>(h.data(), h.size())}; }
sql::Blob blob_of(const sql::Bytes& b) { return sql::Blob{std::span<const uint8_t>(b.data(), b.size())}; }

// The plaintext length of each listed object, read a few hundred at a time; every object must
// exist (the caller read the hashes in the same transaction).
IndexResult<std::map<Hash, uint32_t>> lengths_of(sql::Conn& conn, const std::vector<Hash>& hashes) {
  // One statement of a fixed width; a short last batch repeats its last hash.
  constexpr size_t kChunk = 256;
  static const std::string kLengths = [] {
    std::string q = "SELECT hash, len FROM objects WHERE hash IN (?";
    for (size_t i = 1; i < kChunk; ++i) q += ", ?";
    return q + ")";
  }();
  std::map<Hash, uint32_t> out;
  for (size_t at = 0; at < hashes.size(); at += kChunk) {
    size_t n = std::min(kChunk, hashes.size() - at);
    PELK_ASSIGN(sql::Stmt s, conn.cached(kLengths));
    for (size_t i = 0; i < kChunk; ++i) s.bind(static_cast<int>(i + 1), blob_of(hashes[at + std::min(i, n - 1)]));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      PELK_ASSIGN(Hash h, hash_col(s, 0));
      out[h] = static_cast<uint32_t>(s.int64(1));
    }
  }
  for (const Hash& h : hashes) {
    if (!out.contains(h)) return Err(IndexError(sql::SqlError{SQLITE_NOTFOUND, "a dirty object vanished"}));
  }
  return out;
}

}  // namespace

IndexResult<Hash> hash_col(const sql::Stmt& row, int col) {
  int type = sqlite3_column_type(row.raw(), col);
  if (type != SQLITE_BLOB) {
    return Err(IndexError(sql::SqlError{SQLITE_MISMATCH, "column " + std::to_string(col) + " is not a blob"}));
  }
  PELK_ASSIGN(Hash h, row.hash(col));
  return h;
}

// Small files' objects first, then every dirty object, each in dirty order and each once. The
// listing of small files' objects counts one row per block reference (an object two small files
// share is two of its rows), and only `limit` such rows are looked at before the rest of the dirty
// order fills the answer; the walk below keeps exactly that.
//
// It walks the dirty order once through objects_dirty alone (the index holds the hash), and asks
// each dirty object how many block references of small files it has. A join that starts from the
// small files instead walks every block of every small file, dirty or not, before its sort can
// answer even one row. Lengths are read afterwards, in batches, only for objects that can be in
// the answer; one read transaction holds both reads to the same state.
IndexResult<std::vector<ObjectRow>> OutboxOps::dirty_objects(uint32_t limit) {
  std::vector<ObjectRow> out;
  if (limit == 0) return out;
  const bool own_read = conn_.autocommit();
  if (own_read) PELK_TRY(conn_.exec("BEGIN DEFERRED"));
  auto answer = [&]() -> IndexResult<std::vector<ObjectRow>> {
    static const std::string kDirtyOrder =
        "SELECT o.hash, (SELECT count(*) FROM blocks b JOIN files f ON f.id = b.file_id "
        "  WHERE b.hash = o.hash AND f.dir = 0 AND f.size < " + std::to_string(kSmallFile) + ") "
        "FROM objects o WHERE o.dirty_seq IS NOT NULL ORDER BY o.dirty_seq";
    std::vector<Hash> small, oldest;
    uint64_t small_rows = 0;
    {
      PELK_ASSIGN(sql::Stmt walk, conn_.cached(kDirtyOrder));
      while (oldest.size() < limit || small_rows < limit) {
        PELK_ASSIGN(bool row, walk.step());
        if (!row) break;
        auto references = static_cast<uint64_t>(walk.int64(1));
        bool is_small = small_rows < limit && references > 0;
        bool is_oldest = oldest.size() < limit;
        if (!is_small && !is_oldest) continue;
        PELK_ASSIGN(Hash h, hash_col(walk, 0));
        if (is_oldest) oldest.push_back(h);
        if (is_small) {
          small.push_back(h);
          small_rows += references;
        }
      }
    }
    std::vector<Hash> chosen;
    std::set<Hash> taken;
    for (const std::vector<Hash>* list : {&small, &oldest}) {
      for (const Hash& h : *list) {
        if (chosen.size() >= limit) break;
        if (taken.insert(h).second) chosen.push_back(h);
      }
    }
    PELK_ASSIGN(auto lens, lengths_of(conn_, chosen));
    std::vector<ObjectRow> rows;
    rows.reserve(chosen.size());
    for (const Hash& h : chosen) rows.push_back(ObjectRow{h, lens.at(h)});
    return rows;
  }();
  if (own_read) conn_.rollback();
  return answer;
}

IndexResult<std::vector<OwedBlock>> OutboxOps::owed_blocks() {
  PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT b.file_id, o.hash, o.len FROM objects o "
                                        "JOIN blocks b ON b.hash = o.hash JOIN files f ON f.id = b.file_id "
                                        "WHERE o.dirty_seq IS NOT NULL AND f.dir = 0"));
  std::vector<OwedBlock> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    PELK_ASSIGN(Hash h, hash_col(s, 1));
    out.push_back(OwedBlock{s.int64(0), h, s.int64(2)});
  }
  return out;
}

IndexResult<void> OutboxOps::record_intent(const std::vector<ObjectRow>& objects) {
  std::vector<Hash> hashes;
  hashes.reserve(objects.size());
  for (const ObjectRow& o : objects) hashes.push_back(o.hash);
  sql::Bytes parts = parts_of(hashes);
  // The insert is its own transaction; at FULL its commit is on the platter before the upload.
  PELK_TRY(conn_.pragma("synchronous", "FULL"));
  auto inserted = conn_.run("INSERT OR IGNORE INTO ship_intents (parts) VALUES (?1)", blob_of(parts));
  restore_synchronous(conn_, "a shipment intent");
  if (!inserted) return Err(IndexError(inserted.error()));
  return {};
}

IndexResult<TakenIntents> OutboxOps::take_intents() {
  std::vector<sql::Bytes> all;
  {
    PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT parts FROM ship_intents ORDER BY parts"));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      all.push_back(s.blob(0));
    }
  }
  TakenIntents taken;
  for (const sql::Bytes& parts : all) {
    bool void_intent = parts.size() < 32 || parts.size() % 32 != 0;
    std::vector<ObjectRow> group;
    for (size_t at = 0; !void_intent && at < parts.size(); at += 32) {
      ObjectRow o;
      std::copy_n(parts.begin() + static_cast<std::ptrdiff_t>(at), 32, o.hash.begin());
      PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT len FROM objects WHERE hash = ?1 "
                                            "AND dirty_seq IS NOT NULL AND resident = 1"));
      s.bind(1, blob_of(o.hash));
      PELK_ASSIGN(bool row, s.step());
      if (!row) {
        void_intent = true;
        break;
      }
      o.len = static_cast<uint32_t>(s.int64(0));
      group.push_back(o);
    }
    if (!void_intent) {
      taken.groups.push_back(std::move(group));
      continue;
    }
    // An empty blob would bind as NULL and match nothing.
    if (parts.empty()) {
      PELK_TRY(conn_.run("DELETE FROM ship_intents WHERE parts = x''"));
    } else {
      PELK_TRY(conn_.run("DELETE FROM ship_intents WHERE parts = ?1", blob_of(parts)));
    }
    ++taken.discarded;
  }
  return taken;
}

IndexResult<int64_t> OutboxOps::shipment_epoch() {
  PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT n FROM ship_epoch WHERE only = 0"));
  PELK_ASSIGN(bool row, s.step());
  if (!row) return Err(IndexError(sql::SqlError{SQLITE_NOTFOUND, "ship_epoch: no rows"}));
  return s.int64(0);
}

IndexResult<bool> OutboxOps::commit_shipment(const std::string& key, const std::vector<Placement>& placements,
                                             int64_t epoch) {
  PELK_TRY(conn_.pragma("synchronous", "FULL"));
  auto body = [&]() -> IndexResult<bool> {
    PELK_TRY(conn_.begin());
    PELK_ASSIGN(int64_t now, shipment_epoch());
    // A payload collection moved the epoch: the payload may name an object it deleted.
    if (now != epoch) return false;
    std::vector<LocationRecord> records;
    std::vector<Hash> hashes;
    records.reserve(placements.size());
    for (const Placement& p : placements) {
      records.push_back(LocationRecord{p.hash, p.offset, p.sealed_len});
      hashes.push_back(p.hash);
    }
    PELK_TRY(static_cast<Index&>(*this).record_locations(key, records));
    for (const Hash& h : hashes) {
      PELK_TRY(conn_.run("UPDATE objects SET dirty_seq = NULL WHERE hash = ?1 AND dirty_seq IS NOT NULL",
                         blob_of(h)));
    }
    sql::Bytes parts = parts_of(hashes);
    PELK_TRY(conn_.run("DELETE FROM ship_intents WHERE parts = ?1", blob_of(parts)));
    PELK_TRY(conn_.commit());
    return true;
  };
  auto answer = body();
  conn_.rollback();
  restore_synchronous(conn_, "a shipment");
  return answer;
}

IndexResult<bool> OutboxOps::reown_unshipped(const Hash& hash) {
  // A location in a claimed pack does not back the object: that pack may be on its way out.
  PELK_TRY(conn_.run(std::string("UPDATE objects SET dirty_seq = ") + kNextDirty +
                         " WHERE hash = ?1 AND dirty_seq IS NULL AND resident = 1 "
                         "AND EXISTS (SELECT 1 FROM blocks WHERE hash = ?1) "
                         "AND NOT EXISTS (SELECT 1 FROM locations l WHERE l.hash = ?1 "
                         "  AND NOT EXISTS (SELECT 1 FROM payload_claims c WHERE c.okey = l.okey))",
                     blob_of(hash)));
  return conn_.changes() == 1;
}

IndexResult<bool> OutboxOps::unclaimed_may_go(const Hash& hash) {
  PELK_ASSIGN(auto v, conn_.query_int(
                          "SELECT NOT EXISTS (SELECT 1 FROM objects WHERE hash = ?1) "
                          "OR EXISTS (SELECT 1 FROM objects o WHERE o.hash = ?1 AND o.resident <> 1 "
                          "  AND o.dirty_seq IS NULL AND NOT EXISTS (SELECT 1 FROM pending WHERE hash = ?1) "
                          "  AND EXISTS (SELECT 1 FROM locations l WHERE l.hash = ?1 "
                          "    AND NOT EXISTS (SELECT 1 FROM payload_claims c WHERE c.okey = l.okey) "
                          "    AND NOT EXISTS (SELECT 1 FROM staged_packs s WHERE s.okey = l.okey AND s.promoted = 0)))",
                          blob_of(hash)));
  return v.value_or(0) != 0;
}

}  // namespace pelk::index
