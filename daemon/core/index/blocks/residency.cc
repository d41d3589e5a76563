/*
 * Answers which blocks are resident and how recently they were used, and moves them in and out of
 * residency by updating their rows in the index. Admission sets the resident flag and gives a
 * stamp, a touch renews the stamp, and recent_page walks the blocks from the newest stamp down.
 * Eviction puts its conditions in the UPDATE itself, so the check and the change are one step. The
 * stored byte counters are trusted for quick answers, and two repairs recount them from the block
 * and object rows.
 */
#include "daemon/core/index/blocks/residency.h"

#include <algorithm>
#include <limits>

#include "daemon/core/index/blocks/object_tests.h"
#include "daemon/core/index/index.h"

namespace pelk::index {

// recent_page takes rows strictly below its cursor, so a walk has to start from a position that
// sorts after the rows it should list.
StampCursor recent_start() {
  Hash h;
  h.fill(0xFF);
  return {std::numeric_limits<int64_t>::max(), h};
}

namespace {

// Bounds the placeholders in one statement. Full chunks share the same SQL text and so one cached
// statement: 1001 hashes run as 500, 500 and 1.
constexpr size_t kResidentChunk = 500;

const std::string kTouch = std::string("UPDATE objects SET last_used = ") + kNewestStamp + " WHERE hash = ?1";
// ?2 is the file whose own pin does not count against the eviction; null lifts no pin.
const std::string kEvictAny = "UPDATE objects SET resident = 0 WHERE hash = ?1 AND resident = 1 AND " +
                              reclaimable_but("objects", "?2");
// The stamp test refuses a block that was used after the caller chose it.
const std::string kEvictExpected = kEvictAny + " AND last_used = ?3";

// The statements are few and fixed, and the admitter runs them once per landed block: each is
// prepared once per connection.
IndexResult<bool> one_changed(sql::Conn& conn, const std::string& q, const Hash& hash) {
  // The hash is the only value bound, so the statement may have no parameter but ?1. False covers
  // both an unknown hash and a row whose conditions did not hold.
  PELK_ASSIGN(sql::Stmt s, conn.cached(q));
  s.bind(1, sql::Blob{hash});
  PELK_TRY(s.run());
  return conn.changes() == 1;
}

}  // namespace

// False for an unknown hash as well as for a known block that is not resident; knows() tells the
// two apart.
IndexResult<bool> BlockOps::have(const Hash& hash) {
  PELK_ASSIGN(auto v, conn_.query_int("SELECT resident = 1 FROM objects WHERE hash = ?1", sql::Blob{hash}));
  return v.value_or(0) != 0;
}

IndexResult<bool> BlockOps::knows(const Hash& hash) {
  PELK_ASSIGN(auto v, conn_.query_int("SELECT 1 FROM objects WHERE hash = ?1", sql::Blob{hash}));
  return v.has_value();
}

IndexResult<std::optional<Held>> BlockOps::held(const Hash& hash) {
  // A block is kept for any one of three reasons: an upload is owed, a session holds it in
  // pending, or it fails the backed test. A block that is not resident gives no row and so an
  // empty answer.
  PELK_ASSIGN(sql::Stmt s,
              conn_.prepare("SELECT o.len, o.dirty_seq IS NOT NULL OR EXISTS (SELECT 1 FROM pending p WHERE p.hash = "
                            "o.hash) OR NOT " + backed_test("o") +
                            ", EXISTS (SELECT 1 FROM blocks b JOIN files f ON f.id = b.file_id WHERE b.hash = o.hash "
                            "AND f.pinned = 1) FROM objects o WHERE o.hash = ?1 AND o.resident = 1"));
  s.bind(1, sql::Blob{hash});
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<Held>();
  return std::optional<Held>(Held{static_cast<uint32_t>(s.int64(0)), s.int64(1) != 0, s.int64(2) != 0});
}

IndexResult<bool> BlockOps::admit(const Hash& hash) { return admit_at(hash, false); }

// Only updates, so an unknown hash answers false and gains no row. The resident = 0 test leaves
// the stamp of a block already here as it was. A speculative block goes below the smallest stamp,
// so it comes last in recency order: with a smallest stamp of 8 it gets 7.
IndexResult<bool> BlockOps::admit_at(const Hash& hash, bool speculative) {
  return one_changed(conn_,
                     std::string("UPDATE objects SET resident = 1, last_used = ") +
                         (speculative ? kSpeculativeStamp : kNewestStamp) + " WHERE hash = ?1 AND resident = 0",
                     hash);
}

IndexResult<void> BlockOps::touch(const std::vector<Hash>& hashes) {
  if (hashes.empty()) return {};
  // One transaction, so a failure midway moves no stamp. The next stamp is worked out anew on each
  // run, so later hashes in the list end up newer.
  return transaction([&](sql::Conn& c) -> IndexResult<void> {
    PELK_ASSIGN(sql::Stmt s, c.cached(kTouch));
    for (const Hash& h : hashes) {
      s.bind(1, sql::Blob{h});
      PELK_TRY(s.run());
      s.reset();
    }
    return {};
  });
}

IndexResult<bool> BlockOps::evict(const Hash& hash) {
  // NULL is written into the text because one_changed binds only ?1.
  return one_changed(conn_,
                     "UPDATE objects SET resident = 0 WHERE hash = ?1 AND resident = 1 AND " +
                         reclaimable_but("objects", "NULL"),
                     hash);
}

// Gives one flag for each entry, in the order asked. A refused entry is a false flag and does not
// stop the rest, while an SQL error fails the whole batch.
IndexResult<std::vector<bool>> BlockOps::evict_each(const std::vector<EvictEntry>& entries,
                                                    std::optional<int64_t> excluded) {
  return transaction([&](sql::Conn& c) -> IndexResult<std::vector<bool>> {
    std::vector<bool> out;
    out.reserve(entries.size());
    for (const EvictEntry& e : entries) {
      PELK_ASSIGN(sql::Stmt s, c.cached(e.expected_stamp ? kEvictExpected : kEvictAny));
      s.bind(1, sql::Blob{e.hash}).bind(2, excluded);
      // Only kEvictExpected has a ?3 to bind.
      if (e.expected_stamp) s.bind(3, *e.expected_stamp);
      PELK_TRY(s.run());
      out.push_back(c.changes() == 1);
    }
    return out;
  });
}

// Asks refetch_test where evict asks reclaimable_but, since here the bytes are already gone and
// the question is whether they can be had again.
IndexResult<bool> BlockOps::mark_lost(const Hash& hash) {
  return one_changed(
      conn_, "UPDATE objects SET resident = 0 WHERE hash = ?1 AND resident = 1 AND " + refetch_test("objects"), hash);
}

IndexResult<int64_t> BlockOps::newest_use() {
  // kNewestStamp is the stamp the next use would get, so the last one given is one less.
  PELK_ASSIGN(auto v, conn_.query_int(std::string("SELECT ") + kNewestStamp + " - 1"));
  return v.value_or(0);
}

IndexResult<std::set<Hash>> BlockOps::resident_of(const std::vector<Hash>& hashes) {
  std::set<Hash> out;
  for (size_t at = 0; at < hashes.size(); at += kResidentChunk) {
    size_t n = std::min(kResidentChunk, hashes.size() - at);
    std::string q = "SELECT hash FROM objects WHERE resident = 1 AND hash IN (";
    for (size_t i = 0; i < n; ++i) q += i == 0 ? "?" : ", ?";
    q += ")";
    PELK_ASSIGN(sql::Stmt s, conn_.cached(q));
    for (size_t i = 0; i < n; ++i) s.bind(static_cast<int>(i + 1), sql::Blob{hashes[at + i]});
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      auto h = s.hash(0);
      if (h) out.insert(*h);  // a value that is not 32 bytes is skipped
    }
  }
  return out;
}

// Reads the stored total and sums nothing; repair_resident_total corrects it if it has drifted.
IndexResult<uint64_t> BlockOps::resident_bytes() {
  PELK_ASSIGN(auto v, conn_.query_int("SELECT resident_bytes FROM residency_totals WHERE only = 0"));
  return static_cast<uint64_t>(v.value_or(0));
}

IndexResult<std::vector<int64_t>> BlockOps::repair_residency() {
  // A block that a file maps twice counts twice, as the sum runs over the rows of blocks. The
  // coalesce gives a file without blocks 0.
  constexpr const char* kLocal =
      "(SELECT coalesce(sum(o.len), 0) FROM blocks b JOIN objects o ON o.hash = b.hash "
      "WHERE b.file_id = f.id AND o.resident = 1)";
  constexpr const char* kOwed =
      "(SELECT coalesce(sum(o.len), 0) FROM blocks b JOIN objects o ON o.hash = b.hash "
      "WHERE b.file_id = f.id AND o.dirty_seq IS NOT NULL)";
  std::vector<int64_t> ids;
  {
    // IS NOT also catches a counter that is NULL, which <> would pass over.
    PELK_ASSIGN(sql::Stmt s, conn_.prepare(std::string("SELECT f.id FROM files f WHERE f.local_bytes IS NOT ") + kLocal +
                                           " OR f.owed_bytes IS NOT " + kOwed));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      ids.push_back(s.int64(0));
    }
  }
  // The ids are gathered and the read closed first, so the updates do not change rows under an
  // open scan.
  for (int64_t id : ids) {
    PELK_TRY(conn_.run(std::string("UPDATE files AS f SET local_bytes = ") + kLocal + ", owed_bytes = " + kOwed +
                           " WHERE f.id = ?1",
                       id));
  }
  return ids;
}

IndexResult<int64_t> BlockOps::repair_resident_total() {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT (SELECT resident_bytes FROM residency_totals WHERE only = 0), "
                                         "(SELECT coalesce(sum(len), 0) FROM objects WHERE resident = 1)"));
  PELK_ASSIGN(bool row, s.step());
  int64_t stored = row ? s.int64(0) : 0;
  int64_t recount = row ? s.int64(1) : 0;
  if (stored == recount) return int64_t{0};
  PELK_TRY(conn_.run("UPDATE residency_totals SET resident_bytes = ?1 WHERE only = 0", recount));
  // Positive when the counter was too high: 25 stored against 10 counted gives 15.
  return stored - recount;
}

// The hash breaks ties between equal stamps, so a page may end inside a run of them without
// repeating or skipping a block. The cursor follows the last row read. An empty page has no next,
// and that is what ends a walk, as a last page with rows still carries one.
IndexResult<RecentPage> BlockOps::recent_page(const StampCursor& cursor, uint32_t limit) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT hash, len, last_used FROM objects WHERE resident = 1 AND "
                                         "(last_used < ?1 OR (last_used = ?1 AND hash < ?2)) "
                                         "ORDER BY last_used DESC, hash DESC LIMIT ?3"));
  s.bind(1, cursor.first).bind(2, sql::Blob{cursor.second}).bind(3, limit);
  RecentPage page;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    PELK_ASSIGN(Hash h, s.hash(0));
    page.rows.push_back(HashLen{h, static_cast<uint32_t>(s.int64(1))});
    page.next = StampCursor{s.int64(2), h};
  }
  return page;
}

IndexResult<std::vector<HashLen>> read_hash_lens(sql::Stmt& s) {
  std::vector<HashLen> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    // A malformed hash fails the whole read here, where resident_of skips it.
    PELK_ASSIGN(Hash h, s.hash(0));
    out.push_back(HashLen{h, static_cast<uint32_t>(s.int64(1))});
  }
  return out;
}

}  // namespace pelk::index
