/*
 * Derives what to show and count about pinned files and about bytes held on this Mac. Two pure
 * functions turn sizes and spans into a pin state and a residency strip; the BlockOps methods run
 * SQL over files, blocks, objects and pin_failures on the shared conn_. Byte totals that sum
 * objects select them by hash, so a block mapped by several files counts once. Some queries leave
 * out displaced files and others keep them, so check that condition before reusing one. A failed
 * statement ends the method early with its error.
 */
#include "daemon/core/index/blocks/pins.h"

#include <algorithm>
#include <limits>

#include "daemon/core/index/index.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/schema.h"

namespace pelk::index {

// The order of the tests decides the state. Complete content comes before a recorded failure, so a
// pinned file of 100 bytes with 100 local is KeptOffline even if pin_failure is set. A size of 0
// does not count as complete, so an unpinned empty file without local bytes is OnlineOnly.
PinState pin_state_of(int64_t size, int64_t local_bytes, bool pinned, const std::optional<std::string>& pin_failure) {
  bool all_here = size > 0 && local_bytes >= size;
  if (!pinned) {
    if (all_here) return {PinState::OnThisMac{}};
    if (local_bytes > 0) return {PinState::Partial{local_bytes}};
    return {PinState::OnlineOnly{}};
  }
  if (all_here) return {PinState::KeptOffline{}};
  if (pin_failure) return {PinState::Failed{*pin_failure, local_bytes}};
  return {PinState::Downloading{local_bytes}};
}

// Gives each bucket a value from 0, nothing held, to 255, fully held. Spans may come in any order,
// because the bytes are summed for each bucket.
Strip residency_strip(uint64_t size, const std::vector<Span>& resident_blocks) {
  using U = unsigned __int128;
  // The arithmetic is 128 bits wide because offset + len and size times the bucket count can
  // exceed 64 bits. A size of 0 becomes 1 so that the divisions below have a divisor.
  const U s = size == 0 ? 1 : size;
  auto bucket_start = [&](size_t i) { return static_cast<U>(i) * s / kStripBuckets; };
  std::array<U, kStripBuckets> held{};
  for (const auto& [offset, len] : resident_blocks) {
    U start = std::min<U>(offset, s);
    U end = std::min<U>(static_cast<U>(offset) + len, s);
    if (start >= end) continue;
    // Rounding can pick a bucket that ends where the span begins, but not one that starts after
    // it. Were there 4 buckets over 10 bytes, they would start at 0, 2, 5 and 7; a span from 2
    // gives 2 * 4 / 10 = 0, bucket 0 gains nothing, and the loop moves on to bucket 1.
    size_t i = static_cast<size_t>(std::min<U>(kStripBuckets - 1, start * kStripBuckets / s));
    for (; i < kStripBuckets; ++i) {
      U lo = bucket_start(i), hi = bucket_start(i + 1);
      if (lo >= end) break;
      U a = std::max(lo, start), b = std::min(hi, end);
      if (b > a) held[i] += b - a;
    }
  }
  Strip out{};
  for (size_t i = 0; i < kStripBuckets; ++i) {
    U width = bucket_start(i + 1) - bucket_start(i);
    // When the size is below the bucket count some buckets have no width. They stay 0, and the
    // division is skipped.
    if (width == 0 || held[i] == 0) continue;
    U v = held[i] * 255 / width;
    // The lower bound keeps a small piece visible: 1 byte of 1000 gives 255 / 1000 = 0 and is
    // raised to 1. The upper bound catches overlapping spans, whose bytes are added twice.
    out[i] = static_cast<uint8_t>(std::clamp<U>(v, 1, 255));
  }
  return out;
}

namespace {

// The query must select an id and then a flag, in the order of Row's two members, and it can hold
// no parameters, since none are bound.
template <class Row>
IndexResult<std::vector<Row>> pairs(sql::Conn& conn, const std::string& q) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare(q));
  std::vector<Row> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.push_back(Row{s.int64(0), s.int64(1) != 0});
  }
  return out;
}

// No value reads as 0. The query must not yield a negative number, which the cast would turn into
// a huge one.
IndexResult<uint64_t> one_number(sql::Conn& conn, const std::string& q) {
  PELK_ASSIGN(auto v, conn.query_int(q));
  return static_cast<uint64_t>(v.value_or(0));
}

// The files here: files with bytes on this Mac that are live, or in the trash (the retention
// entry at the top of their retained item records a delete).
constexpr const char* kHere =
    "f.dir = 0 AND f.local_bytes > 0 AND (f.displaced IS NULL OR EXISTS (SELECT 1 FROM retained r "
    "JOIN retained t ON t.id = coalesce(r.top, r.id) WHERE r.id = f.id AND t.reason NOT IN (2, 3, 4)))";

}  // namespace

// IS NOT also matches a null and leaves a row alone that already has the value. The failure is
// deleted in either case, so pinning an already pinned file again clears its old failure.
IndexResult<void> BlockOps::set_pinned(int64_t id, bool pinned) {
  PELK_TRY(conn_.run("UPDATE files SET pinned = ?2 WHERE id = ?1 AND pinned IS NOT ?2", id, pinned));
  PELK_TRY(conn_.run("DELETE FROM pin_failures WHERE file_id = ?1", id));
  return {};
}

// The time of the failure is stored in whole seconds, while stalled_at is stored as given.
IndexResult<void> BlockOps::set_pin_failure(int64_t id, const std::string& reason, int64_t stalled_at) {
  PELK_TRY(conn_.run("INSERT OR REPLACE INTO pin_failures (file_id, at, reason, stalled_at) VALUES (?1, ?2, ?3, ?4)",
                     id, now_millis() / 1000, reason, stalled_at));
  return {};
}

IndexResult<void> BlockOps::clear_pin_failure(int64_t id) {
  PELK_TRY(conn_.run("DELETE FROM pin_failures WHERE file_id = ?1", id));
  return {};
}

IndexResult<std::vector<PinnedItem>> BlockOps::pinned_items() {
  return pairs<PinnedItem>(conn_, "SELECT id, dir FROM files WHERE pinned = 1 AND displaced IS NULL ORDER BY id");
}

// Keeps the pinned items that have no pinned ancestor. If folder 5 and file 8 somewhere below it
// are both pinned, the walk up from 8 meets 5 and drops 8, and 5 stays.
IndexResult<std::vector<PinnedItem>> BlockOps::pin_roots() {
  PELK_ASSIGN(auto pinned, pinned_items());
  std::vector<PinnedItem> roots;
  for (const PinnedItem& p : pinned) {
    bool covered = false;
    // The root is its own parent, so a pinned root would otherwise find itself and count as
    // covered.
    if (p.id != 0) {
      PELK_ASSIGN(auto up, conn_.query_int("SELECT parent FROM files WHERE id = ?1", p.id));
      std::optional<int64_t> at = up;
      // Up the parent chain until a pinned row, the root (its own parent) or a missing row; a
      // chain longer than any real tree is a cycle and ends the walk.
      for (int steps = 0; at && steps < 4096; ++steps) {
        PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT parent, pinned FROM files WHERE id = ?1"));
        s.bind(1, *at);
        PELK_ASSIGN(bool row, s.step());
        if (!row) break;
        // Tested before the check for the root below, so that a pinned root covers what lies under
        // it.
        if (s.int64(1) != 0) {
          covered = true;
          break;
        }
        if (s.int64(0) == *at) break;
        at = s.int64(0);
      }
    }
    if (!covered) roots.push_back(p);
  }
  return roots;
}

// The flag tells whether a failure is recorded for the file, which separates stalled downloads
// from those still open.
IndexResult<std::vector<PinnedShort>> BlockOps::pinned_short() {
  return pairs<PinnedShort>(conn_,
                            "SELECT f.id, EXISTS (SELECT 1 FROM pin_failures p WHERE p.file_id = f.id) FROM files f "
                            "WHERE f.pinned = 1 AND f.displaced IS NULL AND f.dir = 0 AND f.size > f.local_bytes "
                            "ORDER BY f.id");
}

IndexResult<uint64_t> BlockOps::pinned_files() {
  return one_number(conn_, "SELECT count(*) FROM files WHERE pinned = 1 AND displaced IS NULL AND dir = 0");
}

// Two pinned files that map the same object of 100 bytes add 100, not 200. A join summed over the
// blocks would count it twice.
IndexResult<uint64_t> BlockOps::pinned_bytes() {
  return one_number(conn_,
                    "SELECT coalesce(sum(o.len), 0) FROM objects o WHERE o.hash IN (SELECT b.hash FROM files f "
                    "JOIN blocks b ON b.file_id = f.id WHERE f.pinned = 1 AND f.displaced IS NULL AND f.dir = 0)");
}

IndexResult<uint64_t> BlockOps::pinned_missing_bytes() {
  return one_number(conn_,
                    "SELECT coalesce(sum(o.len), 0) FROM objects o WHERE o.resident = 0 AND o.hash IN (SELECT b.hash "
                    "FROM files f JOIN blocks b ON b.file_id = f.id WHERE f.pinned = 1 AND f.displaced IS NULL "
                    "AND f.dir = 0)");
}

// The two numbers cover different sets: files counts live pinned files, while bytes sums resident
// objects under a pin, displaced files included. So bytes can be above 0 while files is 0.
IndexResult<PinnedStats> BlockOps::pinned_stats() {
  PELK_ASSIGN(uint64_t files, pinned_files());
  PELK_ASSIGN(uint64_t bytes, one_number(conn_, "SELECT coalesce(sum(o.len), 0) FROM objects o WHERE o.resident = 1 "
                                                "AND o.hash IN (SELECT b.hash FROM files f JOIN blocks b "
                                                "ON b.file_id = f.id WHERE f.pinned = 1)"));
  return PinnedStats{files, bytes};
}

// Displaced files count here too, as they do in the pin test of reclaimable_but.
IndexResult<bool> BlockOps::maps_pinned(const Hash& hash) {
  PELK_ASSIGN(auto v, conn_.query_int("SELECT EXISTS (SELECT 1 FROM blocks b JOIN files f ON f.id = b.file_id "
                                      "WHERE b.hash = ?1 AND f.pinned = 1)",
                                      sql::Blob{hash}));
  return v.value_or(0) != 0;
}

// A hash that the file maps at two offsets counts once.
IndexResult<uint64_t> BlockOps::missing_bytes(int64_t id) {
  PELK_ASSIGN(auto v, conn_.query_int("SELECT coalesce(sum(o.len), 0) FROM objects o WHERE o.resident = 0 AND o.hash "
                                      "IN (SELECT hash FROM blocks WHERE file_id = ?1)",
                                      id));
  return static_cast<uint64_t>(v.value_or(0));
}

// Returns resident blocks of pinned files strictly after the cursor: (7, 2) continues with block 3
// of file 7 and then file 8. A hash mapped twice is listed twice. The returned cursor is empty
// only when the page is, so a short page still carries one and a caller reads on until none comes
// back.
IndexResult<std::pair<std::vector<HashLen>, std::optional<BlockCursor>>> BlockOps::pinned_page(
    const BlockCursor& cursor, uint32_t limit) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT b.file_id, b.idx, b.hash, o.len FROM files f "
                                         "JOIN blocks b ON b.file_id = f.id JOIN objects o ON o.hash = b.hash "
                                         "WHERE f.pinned = 1 AND f.dir = 0 AND o.resident = 1 "
                                         "AND (b.file_id > ?1 OR (b.file_id = ?1 AND b.idx > ?2)) "
                                         "ORDER BY b.file_id, b.idx LIMIT ?3"));
  s.bind(1, cursor.first).bind(2, cursor.second).bind(3, limit);
  std::pair<std::vector<HashLen>, std::optional<BlockCursor>> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    PELK_ASSIGN(Hash h, s.hash(2));
    out.first.push_back(HashLen{h, static_cast<uint32_t>(s.int64(3))});
    out.second = BlockCursor{s.int64(0), static_cast<uint32_t>(s.int64(1))};
  }
  return out;
}

// The given id is part of the tree, so a file id yields that file. UNION drops ids already found,
// which ends a parent cycle, and displaced rows below the start are not entered. The byte count is
// worked out for pinned files that lack bytes; a 0 on an unpinned file does not mean it is
// complete.
IndexResult<std::vector<MissingUnder>> BlockOps::files_under_missing(int64_t id) {
  PELK_ASSIGN(sql::Stmt s,
              conn_.prepare("WITH RECURSIVE tree(id) AS (SELECT ?1 UNION SELECT f.id FROM files f JOIN tree t "
                            "ON f.parent = t.id WHERE f.id != f.parent AND f.displaced IS NULL) "
                            "SELECT f.id, f.pinned, CASE WHEN f.pinned = 1 AND f.local_bytes < f.size THEN "
                            "(SELECT coalesce(sum(o.len), 0) FROM objects o WHERE o.resident = 0 AND o.hash IN "
                            "(SELECT hash FROM blocks WHERE file_id = f.id)) ELSE 0 END "
                            "FROM files f WHERE f.id IN (SELECT id FROM tree) AND f.dir = 0 ORDER BY f.id"));
  s.bind(1, id);
  std::vector<MissingUnder> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.push_back(MissingUnder{s.int64(0), s.int64(1) != 0, static_cast<uint64_t>(s.int64(2))});
  }
  return out;
}

IndexResult<std::vector<FileEntry>> BlockOps::transfers() {
  std::vector<int64_t> ids;
  {
    // Through the partial index of these rows: the listing never walks every file.
    PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT id FROM files WHERE " + std::string(kTransfersWhere) + " ORDER BY id"));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      ids.push_back(s.int64(0));
    }
  }
  // Valid only while this object is the BlockOps part of an Index. The ids were collected first,
  // so the listing statement is finished before these calls.
  Index& self = static_cast<Index&>(*this);
  std::vector<FileEntry> out;
  for (int64_t id : ids) {
    PELK_ASSIGN(auto path, self.live_path_of(id));
    if (!path) continue;
    PELK_ASSIGN(auto entry, self.entry(id));
    if (!entry) continue;
    // Decided again from the entry itself. A pinned file with 300 of 300 bytes stays while it owes
    // 100 and is dropped once it owes 0.
    bool still = !entry->dir && (entry->owed_bytes > 0 || (entry->pinned && entry->size > entry->local_bytes));
    if (!still) continue;
    entry->path = std::move(*path);
    out.push_back(std::move(*entry));
  }
  // std::string compares as unsigned bytes, a prefix first.
  std::sort(out.begin(), out.end(), [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; });
  return out;
}

// Lists files by local bytes, largest first, and then by id, highest first. A page ends at limit
// files or when the strips of partial files would read more than block_budget blocks.
IndexResult<HerePage> BlockOps::files_here(const std::optional<HereCursor>& cursor, uint64_t limit,
                                           uint64_t block_budget) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  HerePage page;
  {
    // The totals cover the whole set, whatever the cursor and limit are.
    PELK_ASSIGN(sql::Stmt s, conn_.prepare(std::string("SELECT count(*), coalesce(sum(f.local_bytes), 0) FROM files f "
                                                       "WHERE ") + kHere));
    PELK_ASSIGN(bool row, s.step());
    if (row) {
      page.count = static_cast<uint64_t>(s.int64(0));
      page.bytes = static_cast<uint64_t>(s.int64(1));
    }
  }
  // Without a cursor both bounds start at the largest value, so the first page begins at the top
  // of the order.
  int64_t after_bytes = kMax, after_id = kMax;
  if (cursor) {
    // SQL integers are signed 64-bit, so a larger cursor value is capped instead of turning
    // negative.
    after_bytes = cursor->first > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(cursor->first);
    after_id = cursor->second;
  }
  bool unlimited = limit == std::numeric_limits<uint64_t>::max();
  PELK_ASSIGN(sql::Stmt s,
              conn_.prepare(std::string("SELECT f.id, f.size, f.local_bytes, f.pinned, f.displaced IS NOT NULL, "
                                        "f.movie_seconds IS NOT NULL, (SELECT r.path FROM retained r WHERE r.id = f.id) "
                                        "FROM files f WHERE ") +
                            kHere +
                            " AND (f.local_bytes < ?1 OR (f.local_bytes = ?1 AND f.id < ?2)) "
                            "ORDER BY f.local_bytes DESC, f.id DESC LIMIT ?3"));
  // Asks for one row more than the limit, to learn whether another page follows: a limit of 50
  // reads up to 51 rows. Capping at kMax - 1 keeps the + 1 from overflowing, and -1 means no limit
  // in SQLite.
  s.bind(1, after_bytes).bind(2, after_id).bind(3, unlimited ? int64_t{-1} : static_cast<int64_t>(std::min<uint64_t>(
                                                                                  limit, kMax - 1) + 1));
  uint64_t blocks_on_page = 0;
  bool more = false;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    if (page.files.size() >= limit) {
      more = true;
      break;
    }
    HereFile f;
    f.id = s.int64(0);
    f.size = static_cast<uint64_t>(s.int64(1));
    f.local_bytes = static_cast<uint64_t>(s.int64(2));
    f.pinned = s.int64(3) != 0;
    // A displaced row passes kHere only through its trash condition, so displaced means in the
    // trash here.
    f.in_trash = s.int64(4) != 0;
    f.has_movie = s.int64(5) != 0;
    std::optional<std::string> retained_path = s.opt_text(6);
    // A complete file needs no strip, so it reads no blocks and uses none of the budget.
    if (f.local_bytes < f.size) {
      PELK_ASSIGN(uint32_t count, block_count(f.id));
      // The first file is taken even if it exceeds the budget; otherwise the page would be empty,
      // have no cursor and stop the listing. With a budget of 1000 and two files of 600 blocks,
      // the second makes 1200 and leads the next page.
      if (!page.files.empty() && blocks_on_page + count > block_budget) {
        more = true;
        break;
      }
      blocks_on_page += count;
      PELK_ASSIGN(sql::Stmt r, conn_.cached("SELECT b.byte_offset, o.len FROM blocks b JOIN objects o "
                                            "ON o.hash = b.hash WHERE b.file_id = ?1 AND o.resident = 1"));
      r.bind(1, f.id);
      std::vector<Span> spans;
      while (true) {
        PELK_ASSIGN(bool got, r.step());
        if (!got) break;
        spans.emplace_back(static_cast<uint64_t>(r.int64(0)), static_cast<uint64_t>(r.int64(1)));
      }
      f.strip = residency_strip(f.size, spans);
    }
    // A file in the trash takes the path kept in its retained row; a live one is resolved through
    // its parents.
    if (f.in_trash) {
      f.path = retained_path.value_or("");
    } else {
      PELK_ASSIGN(auto p, path_of_id(conn_, f.id));
      f.path = p.value_or("");
    }
    page.files.push_back(std::move(f));
  }
  // The cursor names the last file on the page, so the file that ended the loop comes first on the
  // next one. With a limit of 0 the page holds just the totals and has no cursor.
  if (more && !page.files.empty()) page.next = HereCursor{page.files.back().local_bytes, page.files.back().id};
  return page;
}

}  // namespace pelk::index
