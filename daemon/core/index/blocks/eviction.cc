/*
 * Works out which resident objects can be dropped, in what order, and what keeps the others. The
 * queries share one reclaim test, the SQL text from reclaimable_but, so listings and byte counts
 * agree on what may go. The sign of last_used splits the objects: eviction_page and
 * coldest_candidates take stamps from 0 up, the speculative queries take negative ones. Nothing
 * here writes; a listing is only as fresh as the moment it was read.
 */
#include "daemon/core/index/blocks/eviction.h"

#include "daemon/core/index/blocks/object_tests.h"
#include "daemon/core/index/index.h"

namespace pelk::index {
namespace {

// Every hash that could fail the reclaim test (and possibly some that pass it).
constexpr const char* kCandidates =
    "SELECT hash FROM objects WHERE dirty_seq IS NOT NULL "
    "UNION SELECT hash FROM pending "
    "UNION SELECT b.hash FROM files f JOIN blocks b ON b.file_id = f.id WHERE f.pinned = 1 "
    "UNION SELECT l.hash FROM payload_claims pc JOIN locations l ON l.okey = pc.okey "
    "UNION SELECT l.hash FROM staged_packs sp JOIN locations l ON l.okey = sp.okey WHERE sp.promoted = 0 "
    "UNION SELECT b.hash FROM files f JOIN blocks b ON b.file_id = f.id WHERE f.displaced IS NOT NULL "
    "UNION SELECT b.hash FROM manifest_dirty m JOIN blocks b ON b.file_id = m.id";

// Pages by position rather than OFFSET: a cursor of stamp 5 and some hash continues with the
// larger hashes at stamp 5, then with stamp 6. max(?1, 0) keeps speculative rows out whatever the
// cursor holds. The reclaim test is a result column, not a filter, so objects that must stay are
// listed with a false flag and the cursor can move past them.
const std::string kEvictionPage = "SELECT hash, len, last_used, " + reclaimable_but("objects", "NULL") +
                                  " FROM objects WHERE resident = 1 AND dirty_seq IS NULL AND last_used >= max(?1, 0) "
                                  "AND (last_used > ?1 OR (last_used = ?1 AND hash > ?2)) "
                                  "ORDER BY last_used, hash LIMIT ?3";

}  // namespace

IndexResult<std::vector<EvictionRow>> BlockOps::eviction_page(const std::optional<StampCursor>& cursor,
                                                              uint32_t limit) {
  // Stamp -1 lies below every row the query takes, so the first page begins at the oldest stamp
  // and the hash half plays no part.
  StampCursor from = cursor.value_or(StampCursor{-1, Hash{}});
  PELK_ASSIGN(sql::Stmt s, conn_.cached(kEvictionPage));
  s.bind(1, from.first).bind(2, sql::Blob{from.second}).bind(3, limit);
  std::vector<EvictionRow> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    PELK_ASSIGN(Hash h, s.hash(0));
    out.push_back(EvictionRow{h, static_cast<uint32_t>(s.int64(1)), s.int64(2), s.int64(3) != 0});
  }
  return out;
}

// Unlike eviction_page, filters by the reclaim test, so limit counts only objects that can go.
// Objects with equal stamps come in no fixed order, and there is no cursor to continue from.
IndexResult<std::vector<ColdRow>> BlockOps::coldest_candidates(uint32_t limit) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT hash, len, last_used FROM objects WHERE resident = 1 AND "
                                         "dirty_seq IS NULL AND last_used >= 0 AND " +
                                         reclaimable_but("objects", "NULL") + " ORDER BY last_used LIMIT ?1"));
  s.bind(1, limit);
  std::vector<ColdRow> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    PELK_ASSIGN(Hash h, s.hash(0));
    out.push_back(ColdRow{h, static_cast<uint32_t>(s.int64(1)), s.int64(2)});
  }
  return out;
}

// Counts all resident speculative bytes, including objects the reclaim test would keep, so the sum
// can exceed what speculative_candidates lists.
IndexResult<uint64_t> BlockOps::speculative_bytes() {
  PELK_ASSIGN(auto v, conn_.query_int("SELECT coalesce(sum(len), 0) FROM objects WHERE resident = 1 AND last_used < 0"));
  return static_cast<uint64_t>(v.value_or(0));
}

IndexResult<std::vector<HashLen>> BlockOps::speculative_candidates(uint32_t limit) {
  // Descending order over negative stamps puts the one nearest zero first: -1 comes before -7.
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT hash, len FROM objects WHERE resident = 1 AND last_used < 0 AND " +
                                         reclaimable_but("objects", "NULL") + " ORDER BY last_used DESC LIMIT ?1"));
  s.bind(1, static_cast<int64_t>(limit));
  return read_hash_lens(s);
}

IndexResult<bool> BlockOps::past_candidate_cap() {
  // The inner LIMIT ends the count one past the cap. With a cap of 3, five candidates count as 4
  // and are past it, while exactly 3 are not. UNION drops duplicates, so a hash kept for several
  // reasons counts once.
  PELK_ASSIGN(auto n, conn_.query_int(std::string("SELECT count(*) FROM (") + kCandidates + " LIMIT ?1)",
                                      kCandidateCap + 1));
  return n.value_or(0) > kCandidateCap;
}

// Sums only the candidates when they are few. That equals the full scan only while kCandidates
// covers every reason for which reclaimable_but can refuse an object: a new reason there needs its
// own UNION arm, or its bytes vanish from the fast sum.
IndexResult<std::optional<uint64_t>> BlockOps::unreclaimable_counted(bool allow_slow) {
  PELK_ASSIGN(bool past, past_candidate_cap());
  std::string q;
  if (!past) {
    // The candidate set is materialised once so the reclaim test runs once per candidate.
    q = std::string("WITH cand(hash) AS MATERIALIZED (") + kCandidates +
        ") SELECT coalesce(sum(o.len), 0) FROM cand c JOIN objects o ON o.hash = c.hash "
        "WHERE o.resident = 1 AND NOT " + reclaimable_but("o", "NULL");
  } else if (!allow_slow) {
    return std::optional<uint64_t>();
  } else {
    q = "SELECT coalesce(sum(o.len), 0) FROM objects o WHERE o.resident = 1 AND NOT " + reclaimable_but("o", "NULL");
  }
  PELK_ASSIGN(auto v, conn_.query_int(q));
  return std::optional<uint64_t>(static_cast<uint64_t>(v.value_or(0)));
}

IndexResult<uint64_t> BlockOps::unreclaimable_bytes() {
  // With slow passes allowed a count is always made, so the fallback 0 never hides a skipped one.
  PELK_ASSIGN(auto v, unreclaimable_counted(true));
  return v.value_or(0);
}

// Sorts the resident bytes that cannot be reclaimed by reason, over one file's objects or over all
// when file is none. The order of the CASE arms decides: a 4096-byte object both dirty and pinned
// adds 4096 to unshipped and nothing to pinned. A pin counts only without a pending claim, so an
// object with both goes to a later arm. "IS NOT ?2" also holds when ?2 is NULL, where "<>" would
// match no file.
IndexResult<KeptBytes> BlockOps::kept_bytes_but(std::optional<int64_t> file, std::optional<int64_t> excluded) {
  // Each object under the first reason that applies; the numbers are the fields of KeptBytes.
  std::string reason =
      "CASE WHEN o.dirty_seq IS NOT NULL THEN 0 "
      "WHEN EXISTS (SELECT 1 FROM locations l JOIN staged_packs sp ON sp.okey = l.okey WHERE l.hash = o.hash "
      "AND sp.promoted = 0) THEN 0 "
      "WHEN EXISTS (SELECT 1 FROM blocks b JOIN files f ON f.id = b.file_id WHERE b.hash = o.hash AND f.pinned = 1 "
      "AND f.id IS NOT ?2) AND NOT EXISTS (SELECT 1 FROM pending p WHERE p.hash = o.hash) THEN 2 "
      "WHEN EXISTS (SELECT 1 FROM drive_layout) AND EXISTS (SELECT 1 FROM locations l WHERE l.hash = o.hash) "
      "AND EXISTS (SELECT 1 FROM blocks b JOIN manifest_dirty m ON m.id = b.file_id WHERE b.hash = o.hash) THEN 0 "
      "WHEN EXISTS (SELECT 1 FROM pending p WHERE p.hash = o.hash) THEN 1 "
      "ELSE 3 END";
  // EXISTS rather than a join keeps an object that the file maps at several offsets from being
  // summed more than once.
  std::string q = "SELECT " + reason + " AS why, coalesce(sum(o.len), 0) FROM objects o WHERE o.resident = 1 AND NOT " +
                  reclaimable_but("o", "?2") +
                  " AND (?1 IS NULL OR EXISTS (SELECT 1 FROM blocks fb WHERE fb.file_id = ?1 AND fb.hash = o.hash)) "
                  "GROUP BY why";
  PELK_ASSIGN(sql::Stmt s, conn_.prepare(q));
  s.bind(1, file).bind(2, excluded);
  KeptBytes k;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    uint64_t sum = static_cast<uint64_t>(s.int64(1));
    switch (s.int64(0)) {
      case 0: k.unshipped += sum; break;
      case 1: k.staged += sum; break;
      case 2: k.pinned += sum; break;
      default: k.retained += sum; break;
    }
  }
  return k;
}

IndexResult<std::vector<HashLen>> BlockOps::releasable_blocks(int64_t id, bool ignoring_own_pin) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT o.hash, o.len FROM objects o WHERE o.resident = 1 AND o.hash IN "
                                         "(SELECT hash FROM blocks WHERE file_id = ?1) AND " +
                                         reclaimable_but("o", "?2") + " ORDER BY o.hash"));
  s.bind(1, id);
  // Hands the file's id to the reclaim test as the one to leave out; NULL leaves none out.
  if (ignoring_own_pin) s.bind(2, id); else s.bind(2, sql::Null{});
  return read_hash_lens(s);
}

// Counts bytes held by displaced files alone: an object that a file still in place also maps is
// left out, and so is one that could be reclaimed anyway. An object of 100 bytes in two items that
// expire at 50 and 80 adds 100 once, with expiry 50.
IndexResult<TrashHeld> BlockOps::trash_held() {
  // Each object once, with the earliest expiry among the retention entries at the top of the
  // displaced items holding it.
  std::string q =
      "SELECT coalesce(sum(len), 0), min(expiry) FROM (SELECT o.len AS len, "
      "(SELECT min(t.expires) FROM blocks b JOIN files f ON f.id = b.file_id JOIN retained r ON r.id = f.id "
      "JOIN retained t ON t.id = coalesce(r.top, r.id) WHERE b.hash = o.hash AND f.displaced IS NOT NULL) AS expiry "
      "FROM objects o WHERE o.resident = 1 AND o.hash IN (SELECT b.hash FROM files f JOIN blocks b ON b.file_id = f.id "
      "WHERE f.displaced IS NOT NULL AND f.pinned = 0) "
      "AND NOT EXISTS (SELECT 1 FROM blocks b JOIN files f ON f.id = b.file_id WHERE b.hash = o.hash "
      "AND f.displaced IS NULL) AND NOT " + reclaimable_but("o", "NULL") + ")";
  PELK_ASSIGN(sql::Stmt s, conn_.prepare(q));
  PELK_ASSIGN(bool row, s.step());
  TrashHeld t;
  if (row) {
    t.bytes = static_cast<uint64_t>(s.int64(0));
    // min over no rows is NULL, so with nothing held bytes is 0 and the expiry stays empty.
    t.earliest_expiry = s.opt_int64(1);
  }
  return t;
}

}  // namespace pelk::index
