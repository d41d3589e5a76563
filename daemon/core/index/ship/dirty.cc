// Dirty blocks and shipments.
#include "daemon/core/index/ship/dirty.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "daemon/core/index/blocks/staging.h"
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

// How many unreferenced objects one walk drops; more are passed over now and dropped by later walks.
constexpr size_t kMostDroppedPerWalk = 4096;

sql::Blob blob_of(const Hash& h) { return sql::Blob{std::span<const uint8_t>(h.data(), h.size())}; }
sql::Blob blob_of(const sql::Bytes& b) { return sql::Blob{std::span<const uint8_t>(b.data(), b.size())}; }

// The plaintext length of each listed object, in the order listed; every object must exist (the
// caller read the hashes in the same transaction). One seek each: the answer is at most the limit.
IndexResult<std::vector<uint32_t>> lengths_of(sql::Conn& conn, const std::vector<Hash>& hashes) {
  std::vector<uint32_t> out;
  out.reserve(hashes.size());
  PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT len FROM objects WHERE hash = ?1"));
  for (const Hash& h : hashes) {
    s.bind(1, blob_of(h));
    PELK_ASSIGN(bool row, s.step());
    if (!row) return Err(IndexError(sql::SqlError{SQLITE_NOTFOUND, "a dirty object vanished"}));
    out.push_back(static_cast<uint32_t>(s.int64(0)));
    s.reset();
  }
  return out;
}

// Whether each file a dirty object's blocks lie in is a small regular file, asked once per file:
// the blocks of one large file come in runs along the dirty order, so most answers are remembered.
class SmallFiles {
 public:
  explicit SmallFiles(sql::Conn& conn) : conn_(conn) {}

  IndexResult<bool> is_small(int64_t file_id) {
    if (auto at = known_.find(file_id); at != known_.end()) return at->second;
    PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT dir = 0 AND size < " + std::to_string(kSmallFile) +
                                          " FROM files WHERE id = ?1"));
    s.bind(1, file_id);
    PELK_ASSIGN(bool row, s.step());
    bool small = row && s.int64(0) != 0;
    s.reset();
    known_.emplace(file_id, small);
    return small;
  }

 private:
  sql::Conn& conn_;
  std::unordered_map<int64_t, bool> known_;
};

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
//
// A dirty object that no block and no staging session refers to is owed for nothing, as when a
// file row is deleted between the steps of an install, taking the block rows and the install's own
// row with it. It is passed over and its obligation dropped: shipping it would upload bytes that
// nothing can ever read, and keep the walk and the compaction check finding it owed.
IndexResult<std::vector<ObjectRow>> OutboxOps::dirty_objects(uint32_t limit) {
  std::vector<ObjectRow> out;
  if (limit == 0) return out;
  const bool own_read = conn_.autocommit();
  std::vector<Hash> unused;
  if (own_read) PELK_TRY(conn_.exec("BEGIN DEFERRED"));
  auto answer = [&]() -> IndexResult<std::vector<ObjectRow>> {
    // One row per block reference of each dirty object (one row with no file for an object no
    // block refers to, saying whether a staging session holds it), in dirty order; an object's
    // rows come together.
    static const std::string kDirtyOrder =
        "SELECT o.hash, b.file_id, CASE WHEN b.file_id IS NULL "
        "THEN EXISTS (SELECT 1 FROM pending p WHERE p.hash = o.hash) ELSE 1 END "
        "FROM objects o LEFT JOIN blocks b ON b.hash = o.hash "
        "WHERE o.dirty_seq IS NOT NULL ORDER BY o.dirty_seq, o.hash";
    std::vector<Hash> small, oldest;
    uint64_t small_rows = 0;
    {
      SmallFiles files(conn_);
      PELK_ASSIGN(sql::Stmt walk, conn_.cached(kDirtyOrder));
      std::optional<Hash> current;
      uint64_t references = 0;
      // Settles the object whose rows just ended.
      auto settle = [&] {
        if (!current) return;
        if (small_rows < limit && references > 0) {
          small.push_back(*current);
          small_rows += references;
        }
        if (oldest.size() < limit) oldest.push_back(*current);
      };
      while (oldest.size() < limit || small_rows < limit) {
        PELK_ASSIGN(bool row, walk.step());
        if (!row) break;
        PELK_ASSIGN(Hash h, hash_col(walk, 0));
        if (!current || h != *current) {
          settle();
          current = h;
          references = 0;
          if (oldest.size() >= limit && small_rows >= limit) {
            current.reset();
            break;
          }
        }
        if (walk.int64(2) == 0) {  // nothing refers to it: its only row
          if (unused.size() < kMostDroppedPerWalk) unused.push_back(h);
          current.reset();
          continue;
        }
        // Once the small files' rows are all counted, only the dirty order itself matters.
        if (small_rows >= limit || walk.is_null(1)) continue;
        PELK_ASSIGN(bool is_small, files.is_small(walk.int64(1)));
        if (is_small) ++references;
      }
      settle();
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
    for (size_t i = 0; i < chosen.size(); ++i) rows.push_back(ObjectRow{chosen[i], lens[i]});
    return rows;
  }();
  if (!own_read) return answer;
  conn_.rollback();
  // Dropped in a write of its own once the read has ended; the update looks again, so an object a
  // save took up meanwhile keeps its obligation. Inside a caller's transaction they are only
  // passed over: that transaction may not be one that can write.
  if (answer && !unused.empty()) {
    PELK_TRY(transaction([&](sql::Conn& c) -> IndexResult<void> {
      for (const Hash& h : unused) PELK_TRY(drop_obligation_if_unused(c, h.data()));
      return {};
    }));
  }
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

IndexResult<void> OutboxOps::give_up_intent(const std::vector<ObjectRow>& objects) {
  std::vector<Hash> hashes;
  hashes.reserve(objects.size());
  for (const ObjectRow& o : objects) hashes.push_back(o.hash);
  PELK_TRY(conn_.run("DELETE FROM ship_intents WHERE parts = ?1", blob_of(parts_of(hashes))));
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
