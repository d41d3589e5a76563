// Dirty blocks and shipments.
#include "daemon/core/index/ship/dirty.h"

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

}  // namespace

IndexResult<Hash> hash_col(const sql::Stmt& row, int col) {
  int type = sqlite3_column_type(row.raw(), col);
  if (type != SQLITE_BLOB) {
    return Err(IndexError(sql::SqlError{SQLITE_MISMATCH, "column " + std::to_string(col) + " is not a blob"}));
  }
  PELK_ASSIGN(Hash h, row.hash(col));
  return h;
}

IndexResult<std::vector<ObjectRow>> OutboxOps::dirty_objects(uint32_t limit) {
  std::vector<ObjectRow> out;
  if (limit == 0) return out;
  // Cross joins fix the order files, blocks, objects, so the size filter runs first.
  static const std::string kSmallFirst =
      "SELECT o.hash, o.len FROM files f CROSS JOIN blocks b CROSS JOIN objects o "
      "WHERE f.dir = 0 AND f.size < " + std::to_string(kSmallFile) +
      " AND b.file_id = f.id AND o.hash = b.hash AND o.dirty_seq IS NOT NULL "
      "ORDER BY o.dirty_seq LIMIT ?1";
  static const std::string kAll =
      "SELECT hash, len FROM objects WHERE dirty_seq IS NOT NULL ORDER BY dirty_seq LIMIT ?1";
  std::set<Hash> taken;
  for (const std::string* q : {&kSmallFirst, &kAll}) {
    PELK_ASSIGN(sql::Stmt s, conn_.cached(*q));
    s.bind(1, static_cast<int64_t>(limit));
    while (out.size() < limit) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      PELK_ASSIGN(Hash h, hash_col(s, 0));
      if (!taken.insert(h).second) continue;
      out.push_back(ObjectRow{h, static_cast<uint32_t>(s.int64(1))});
    }
    if (out.size() >= limit) break;
  }
  return out;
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
