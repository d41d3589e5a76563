/*
 * Settles installs that still have a row in `installing`, either by publishing them or by taking
 * their maps away. The unwind removes a map in short transactions and deletes the `installing` row
 * only once no map rows are left, so one cut short is found again by recovery. Recovery lists the
 * ids, tries to publish each, and hands those it can't publish to the unwind.
 */
#include <optional>

#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/blocks/staging.h"
#include "daemon/core/index/durability.h"
#include "daemon/core/index/entries/guards.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/turns.h"
#include "platform/log.h"

namespace pelk::index {
namespace {

// The most map rows one transaction removes. A map of 10000 rows goes in steps of 4096, 4096 and
// 1808, and a fourth step finds none and deletes the `installing` row.
constexpr int64_t kUnwindRows = 4096;

std::string maybe(const std::optional<int64_t>& v) {
  return v ? "Some(" + std::to_string(*v) + ")" : std::string("None");
}

}  // namespace

IndexResult<uint64_t> BlockOps::unwind_install(int64_t id, bool sealed) {
  Stepping stepping;
  uint64_t removed = 0;
  std::optional<std::string> flush_failed;
  // While the seal may still stand, the first commit that takes it back is flushed before anything
  // else: until then a power cut could bring the seal back and publish a half-removed map.
  auto flush_once = [&] {
    if (!sealed) return;
    // Cleared before the flush, so it is tried once. A failure doesn't stop the removal but is
    // kept for the final answer.
    sealed = false;
    if (auto f = flush_wal_of(conn_); !f) flush_failed = IndexError(f.error()).display();
  };
  auto step = [&]() -> IndexResult<bool> {  // true: go on
    PELK_TRY(conn_.begin());
    PELK_ASSIGN(bool present, installing(conn_, id));
    if (!present) {
      conn_.rollback();
      flush_once();
      return false;
    }
    // A null size is what recovery reads as unsealed. It commits together with the first
    // deletions, so no commit holds a seal over a partly removed map.
    PELK_TRY(conn_.run("UPDATE installing SET size = NULL, mtime = NULL WHERE file_id = ?1", id));
    std::vector<cipher::Hash> hashes;
    int64_t last = -1;
    {
      PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT idx, hash FROM blocks WHERE file_id = ?1 ORDER BY idx LIMIT ?2"));
      s.bind(1, id).bind(2, kUnwindRows);
      while (true) {
        PELK_ASSIGN(bool row, s.step());
        if (!row) break;
        last = s.int64(0);
        PELK_ASSIGN(auto h, s.hash(1));
        hashes.push_back(h);
      }
    }
    if (hashes.empty()) {
      PELK_TRY(conn_.run("DELETE FROM installing WHERE file_id = ?1", id));
      PELK_TRY(conn_.commit());
      flush_once();
      return false;
    }
    // The rows read were the lowest by idx, so this bound removes exactly those, gaps or not: for
    // 0, 1 and 5 it is 5.
    PELK_TRY(conn_.run("DELETE FROM blocks WHERE file_id = ?1 AND idx <= ?2", id, last));
    // Must follow the delete, or this map's own rows would still name the objects.
    for (const cipher::Hash& h : hashes) PELK_TRY(drop_obligation_if_unused(conn_, h.data()));
    PELK_TRY(conn_.commit());
    removed += hashes.size();
    flush_once();
    yield_to_writers(key());
    return true;
  };
  while (true) {
    // Read before the step, which clears `sealed` after its commit. A failure in the first step
    // thus answers InstallUnknown, a later one its own error.
    bool seal_standing = sealed;
    auto more = step();
    if (!more) {
      conn_.rollback();
      if (flush_failed) {
        return Err(IndexError::InstallUnknown{id, "the commit taking its seal back was not flushed: " + *flush_failed});
      }
      if (seal_standing) {
        return Err(IndexError::InstallUnknown{id, "taking its seal back failed: " + more.error().display()});
      }
      return Err(std::move(more).error());
    }
    if (!*more) break;
  }
  if (flush_failed) {
    return Err(IndexError::InstallUnknown{id, "the commit taking its seal back was not flushed: " + *flush_failed});
  }
  return removed;
}

IndexResult<std::vector<Recovered>> BlockOps::recover_installs() {
  std::vector<int64_t> ids;
  {
    PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT file_id FROM installing ORDER BY file_id"));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      ids.push_back(s.int64(0));
    }
  }
  std::vector<Recovered> out;
  for (int64_t id : ids) {
    auto publish = [&]() -> IndexResult<std::optional<uint64_t>> {
      PELK_TRY(conn_.begin());
      PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT version, size, mtime FROM installing WHERE file_id = ?1"));
      s.bind(1, id);
      PELK_ASSIGN(bool row, s.step());
      if (!row || s.is_null(1)) return std::optional<uint64_t>();
      int64_t version = s.int64(0), size = s.int64(1), mtime = s.is_null(2) ? 0 : s.int64(2);
      s = sql::Stmt();
      PELK_ASSIGN(sql::Stmt m, conn_.prepare("SELECT count(*), max(b.idx), max(b.byte_offset + o.len) FROM blocks b "
                                             "JOIN objects o ON o.hash = b.hash WHERE b.file_id = ?1"));
      m.bind(1, id);
      PELK_TRY(m.step());
      int64_t rows = m.int64(0);
      std::optional<int64_t> top = m.opt_int64(1), end = m.opt_int64(2);
      // Rows 0, 1, 2 ending at byte 25 pass for size 25, as 3 == 2 + 1. Losing row 1, or its
      // object through the join, leaves 2 rows against 3 and fails. With no rows both maxima are
      // null.
      bool whole = top && rows == *top + 1 && end && *end == size;
      if (!whole) {
        log_line("pelkos-core: item " + std::to_string(id) + ": its install was sealed at " + std::to_string(size) +
                 " bytes but its map is not whole (" + std::to_string(rows) + " rows, last " + maybe(top) +
                 ", ending at " + maybe(end) + "); a WAL prefix cannot leave this, so it is removed, not published");
        return std::optional<uint64_t>();
      }
      auto live = live_at(conn_, id, version);
      if (!live) {
        if (live.error().is<IndexError::Stale>()) return std::optional<uint64_t>();
        return live.failure();
      }
      PELK_ASSIGN(auto published, publish_install(conn_, id, static_cast<uint64_t>(size), mtime));
      PELK_TRY(conn_.commit());
      return std::optional<uint64_t>(published.second);
    };
    auto done = publish();
    // Ends the transaction that the early returns leave open, before the unwind begins its own.
    conn_.rollback();
    if (!done) return Err(std::move(done).error());
    if (*done) {
      out.push_back(Recovered{true, id, **done});
      continue;
    }
    PELK_ASSIGN(uint64_t removed, unwind_install(id, false));
    out.push_back(Recovered{false, id, removed});
  }
  return out;
}

}  // namespace pelk::index
