/*
 * Answers what changed in the namespace since a position, which is an epoch and a sequence number.
 * A reader takes a starting position from anchor(), then calls changes_since() with the epoch and
 * the seq of the last page while `more` is set. A position the log can no longer continue from
 * gets Expired with the current anchor instead of a page.
 */
#include "daemon/core/index/journal/journal.h"

#include <set>

namespace pelk::journal {

using index::IndexError;
using index::IndexResult;

// sqlite_sequence keeps the highest number handed out even after rows are deleted, so the head
// does not fall back when the log is trimmed. With no row yet it is 0.
IndexResult<uint64_t> head(sql::Conn& conn) {
  PELK_ASSIGN(auto seq, conn.query_int("SELECT seq FROM sqlite_sequence WHERE name = 'ns_changes'"));
  return static_cast<uint64_t>(seq.value_or(0));
}

IndexResult<std::pair<uint64_t, uint64_t>> anchor(sql::Conn& conn) {
  PELK_ASSIGN(auto epoch, conn.query_int("SELECT epoch FROM ns_epoch WHERE only = 0"));
  if (!epoch) return Err(IndexError(sql::SqlError{SQLITE_CORRUPT, "ns_epoch has no row"}));
  PELK_ASSIGN(uint64_t at, head(conn));
  return std::pair<uint64_t, uint64_t>{static_cast<uint64_t>(*epoch), at};
}

namespace {

IndexResult<Changes> read_page(sql::Conn& conn, uint64_t epoch, uint64_t seq, uint64_t limit) {
  PELK_ASSIGN(auto now, anchor(conn));
  PELK_ASSIGN(auto oldest, conn.query_int("SELECT MIN(seq) FROM ns_changes"));
  // With rows 5 to 9 left the floor is 4: a reader at 4 misses nothing, one at 3 would miss change
  // 4 and expires. An empty log accepts only the head itself.
  uint64_t floor = oldest ? static_cast<uint64_t>(*oldest) - 1 : now.second;
  if (epoch != now.first || seq > now.second || seq < floor) return Changes(Expired{now.first, now.second});

  // limit + 1 rows say whether more follow; a limit beyond SQLite's range reads everything.
  int64_t wanted = limit >= static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(limit) + 1;
  std::vector<std::pair<uint64_t, int64_t>> rows;
  {
    PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT seq, id FROM ns_changes WHERE seq > ?1 ORDER BY seq LIMIT ?2"));
    s.bind(1, static_cast<int64_t>(seq)).bind(2, wanted);
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      rows.emplace_back(static_cast<uint64_t>(s.int64(0)), s.int64(1));
    }
  }
  Page page;
  page.epoch = epoch;
  // With limit 2 and three rows read, n is 2, `more` is true and the page ends at the second row's
  // seq.
  size_t n = rows.size() < limit ? rows.size() : static_cast<size_t>(limit);
  page.more = rows.size() > n;
  page.seq = n == 0 ? seq : rows[n - 1].first;
  std::set<int64_t> seen;
  for (size_t i = 0; i < n; ++i) {
    int64_t id = rows[i].second;
    // Skipped rows still count towards page.seq, so a page may hold few or no items while `more`
    // is true.
    if (id == 0 || !seen.insert(id).second) continue;
    PELK_ASSIGN(sql::Stmt s, conn.cached(std::string("SELECT ") + index::kEntryColumnsWithGeneration +
                                         " FROM files f WHERE f.id = ?1 AND f.displaced IS NULL"));
    s.bind(1, id);
    PELK_ASSIGN(bool row, s.step());
    // Items carry the entry's present state, not its state at that change; a missing or displaced
    // one is nullopt.
    page.items.emplace_back(id, row ? std::optional<index::EntryAt>(index::row_to_entry_at(s)) : std::nullopt);
  }
  return Changes(std::move(page));
}

}  // namespace

IndexResult<Changes> changes_since(sql::Conn& conn, uint64_t epoch, uint64_t seq, uint64_t limit) {
  // A deferred transaction: anchor, floor, rows and entries are one state; nothing is written.
  PELK_TRY(conn.exec("BEGIN DEFERRED"));
  auto answer = read_page(conn, epoch, seq, limit);
  // Ends the read on success and failure alike.
  conn.rollback();
  return answer;
}

}  // namespace pelk::journal

#include "daemon/core/index/index.h"

namespace pelk::index {

IndexResult<std::pair<uint64_t, uint64_t>> NamespaceOps::journal_anchor() { return journal::anchor(conn_); }

// Begins its own transaction, so it must not run inside transaction().
IndexResult<journal::Changes> NamespaceOps::changes_since(uint64_t epoch, uint64_t seq, uint64_t limit) {
  return journal::changes_since(conn_, epoch, seq, limit);
}

}  // namespace pelk::index
