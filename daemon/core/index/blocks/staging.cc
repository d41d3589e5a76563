/*
 * Records the blocks a save has staged before its file is installed, and lets them go again. A
 * claim makes each block resident, holds it for the session in pending and owes its upload where
 * no usable location exists; given a file, it also writes the path, stamp and block map from which
 * staged_sessions can rebuild the session later. Release deletes the holds first and then clears
 * the upload obligations that no file map and no other session needs. Claims run in one
 * transaction, so a session's holds and its staged map land together or not at all.
 */
#include "daemon/core/index/blocks/staging.h"

#include <chrono>
#include <set>

#include "daemon/core/index/blocks/object_tests.h"
#include "daemon/core/index/durability.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/turns.h"

namespace pelk::index {

namespace {
// The pointer must have 32 readable bytes behind it; nothing here checks that.
sql::Blob blob32(const uint8_t* h) { return sql::Blob{std::span<const uint8_t>(h, 32)}; }
}  // namespace

// Clears the staged rows of one session, or of all when none is given, and leaves the holds in
// pending alone. The three deletes are separate statements, so a caller needs a transaction around
// them to have them land together.
IndexResult<void> forget_staged(sql::Conn& conn, std::optional<uint64_t> session) {
  for (const char* table : {"staged_map", "staged_file", "staged_stamp"}) {
    if (session) {
      PELK_TRY(conn.run(std::string("DELETE FROM ") + table + " WHERE session = ?1", static_cast<int64_t>(*session)));
    } else {
      PELK_TRY(conn.run(std::string("DELETE FROM ") + table));
    }
  }
  return {};
}

// Clears a block's upload obligation only when no file maps it and no session holds it. The caller
// has to delete its own hold first, or that hold keeps the obligation alive. True means an
// obligation was cleared.
IndexResult<bool> drop_obligation_if_unused(sql::Conn& conn, const uint8_t* hash) {
  PELK_ASSIGN(sql::Stmt s, conn.cached("UPDATE objects SET dirty_seq = NULL WHERE hash = ?1 AND dirty_seq IS NOT NULL "
                                       "AND NOT EXISTS (SELECT 1 FROM blocks WHERE hash = ?1) "
                                       "AND NOT EXISTS (SELECT 1 FROM pending WHERE hash = ?1)"));
  s.bind(1, blob32(hash));
  PELK_TRY(s.run());
  return conn.changes() == 1;
}

// Puts the block at the end of the upload order: with 7 the largest number owed it gets 8, and
// with nothing owed it gets 1. A block already owed keeps its place. A location spares the upload
// only if its okey is not among payload_claims.
IndexResult<void> owe_upload(sql::Conn& conn, const uint8_t* hash) {
  PELK_ASSIGN(sql::Stmt s, conn.cached(
                               "UPDATE objects SET dirty_seq = coalesce((SELECT max(dirty_seq) FROM objects WHERE dirty_seq IS NOT NULL), 0) + 1 "
                               "WHERE hash = ?1 AND dirty_seq IS NULL AND NOT EXISTS (SELECT 1 FROM locations l "
                               "WHERE l.hash = ?1 AND l.okey NOT IN (SELECT okey FROM payload_claims))"));
  s.bind(1, blob32(hash));
  PELK_TRY(s.run());
  return {};
}

// Adds the object or marks the existing one resident. Unlike admit, it renews the stamp even of a
// block already here. On a conflict the stored length stays and len is ignored.
IndexResult<void> enter_resident(sql::Conn& conn, const uint8_t* hash, uint32_t len) {
  PELK_ASSIGN(sql::Stmt s, conn.cached(std::string("INSERT INTO objects (hash, len, resident, last_used) VALUES "
                                                   "(?1, ?2, 1, ") + kNewestStamp +
                                       ") ON CONFLICT (hash) DO UPDATE SET resident = 1, last_used = " + kNewestStamp));
  s.bind(1, blob32(hash)).bind(2, len);
  PELK_TRY(s.run());
  return {};
}

namespace {

using Clock = std::chrono::steady_clock;

// Writes one session's claim and answers how many bytes were not resident before it. It opens no
// transaction of its own, so the caller must undo the rows written before a failure. Without a
// file only the objects and holds are written, and staged_sessions will not list the session.
IndexResult<uint64_t> claim(sql::Conn& conn, uint64_t session, const std::vector<chunk::Block>& blocks,
                            const std::optional<StagedFile>& file) {
  const int64_t sess = static_cast<int64_t>(session);
  if (file) {
    PELK_TRY(conn.run("INSERT OR REPLACE INTO staged_file (session, path, dev, ino) VALUES (?1, ?2, ?3, ?4)", sess,
                      file->path, file->dev, file->ino));
    if (file->stamp) {
      PELK_TRY(conn.run("INSERT OR REPLACE INTO staged_stamp (session, size, mtime_ns) VALUES (?1, ?2, ?3)", sess,
                        file->stamp->size, file->stamp->mtime_ns));
    }
    PELK_ASSIGN(sql::Stmt m, conn.prepare("INSERT OR REPLACE INTO staged_map (session, byte_offset, len, hash) "
                                          "VALUES (?1, ?2, ?3, ?4)"));
    for (const chunk::Block& b : blocks) {
      m.bind(1, sess).bind(2, static_cast<int64_t>(b.offset)).bind(3, b.len).bind(4, sql::Blob{b.hash});
      PELK_TRY(m.run());
      m.reset();
    }
  }
  PELK_ASSIGN(sql::Stmt was, conn.prepare("SELECT resident FROM objects WHERE hash = ?1"));
  PELK_ASSIGN(sql::Stmt hold, conn.prepare("INSERT OR IGNORE INTO pending (session, hash) VALUES (?1, ?2)"));
  std::set<cipher::Hash> seen;
  uint64_t newly = 0;
  for (const chunk::Block& b : blocks) {
    // A hash that repeats within the file is counted once. With block A of 10 bytes absent and
    // listed twice, and block B of 5 bytes already resident, the answer is 10.
    if (seen.insert(b.hash).second) {
      was.bind(1, sql::Blob{b.hash});
      PELK_ASSIGN(bool row, was.step());
      if (!row || was.int64(0) != 1) newly += b.len;
      was.reset();
    }
    // Comes after the residency lookup, which would otherwise find every block resident and count
    // 0, and before owe_upload, which only updates and so needs the object row to exist.
    PELK_TRY(enter_resident(conn, b.hash.data(), b.len));
    hold.bind(1, sess).bind(2, sql::Blob{b.hash});
    PELK_TRY(hold.run());
    hold.reset();
    PELK_TRY(owe_upload(conn, b.hash.data()));
  }
  return newly;
}

IndexResult<std::vector<chunk::Block>> read_staged_map(sql::Conn& conn, uint64_t session) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT byte_offset, len, hash FROM staged_map WHERE session = ?1 "
                                        "ORDER BY byte_offset"));
  s.bind(1, static_cast<int64_t>(session));
  std::vector<chunk::Block> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    auto h = s.hash(2);
    if (!h) break;  // a hash of the wrong length ends the map
    out.push_back(chunk::Block{*h, static_cast<uint64_t>(s.int64(0)), static_cast<uint32_t>(s.int64(1))});
  }
  return out;
}

// Deletes holds and clears the obligations nothing needs any more; answers the holds deleted.
IndexResult<uint64_t> release_holds(sql::Conn& conn, int64_t session, const std::vector<cipher::Hash>& hashes) {
  PELK_ASSIGN(sql::Stmt del, conn.cached("DELETE FROM pending WHERE session = ?1 AND hash = ?2"));
  for (const cipher::Hash& h : hashes) {
    del.bind(1, session).bind(2, sql::Blob{h});
    PELK_TRY(del.run());
    del.reset();
  }
  // A second pass, after the holds are gone, because an obligation is kept while any hold on its
  // hash remains.
  for (const cipher::Hash& h : hashes) PELK_TRY(drop_obligation_if_unused(conn, h.data()));
  return static_cast<uint64_t>(hashes.size());
}

IndexResult<std::vector<cipher::Hash>> held_by(sql::Conn& conn, int64_t session, int64_t limit) {
  PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT hash FROM pending WHERE session = ?1 LIMIT ?2"));
  s.bind(1, session).bind(2, limit);
  std::vector<cipher::Hash> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    PELK_ASSIGN(auto h, s.hash(0));
    out.push_back(h);
  }
  return out;
}

}  // namespace

// Claims one session's blocks in a transaction of its own. An empty answer means check refused and
// nothing was written, which differs from 0, a claim whose blocks were all resident already. Each
// way out reports its time through spent_waiting.
IndexResult<std::optional<uint64_t>> BlockOps::stage_pending_checked(uint64_t session,
                                                                     const std::vector<chunk::Block>& blocks,
                                                                     const std::optional<StagedFile>& file,
                                                                     const std::function<bool()>& check,
                                                                     ClaimFlush flush) {
  auto start = Clock::now();
  if (auto b = conn_.begin(); !b) {
    spent_waiting(Clock::now() - start);
    return Err(IndexError(b.error()));
  }
  auto uncommitted = [&](IndexError e) -> IndexResult<std::optional<uint64_t>> {
    conn_.rollback();
    spent_waiting(Clock::now() - start);
    return Err(std::move(e));
  };
  // Asked only once the transaction has begun, so the answer is not one that went stale while
  // waiting for it.
  if (!check()) {
    conn_.rollback();
    spent_waiting(Clock::now() - start);
    return std::optional<uint64_t>();
  }
  auto newly = claim(conn_, session, blocks, file);
  if (!newly) return uncommitted(std::move(newly).error());
  if (auto c = conn_.commit(); !c) return uncommitted(IndexError(c.error()));
  auto committed = Clock::now();
  // The flush follows the commit, so its failure cannot undo the claim. The error is therefore
  // built by committed_unflushed with the byte count, unlike the earlier failures, which leave
  // nothing behind.
  auto flushed = flush == ClaimFlush::Now ? flush_wal_of(conn_) : sql::SqlResult<void>{};
  spent_waiting(committed - start);
  spent_waiting(Clock::now() - committed);
  if (!flushed) return Err(committed_unflushed(conn_, "a staging claim", IndexError(flushed.error()), *newly));
  return std::optional<uint64_t>(*newly);
}

// Runs several claims in one transaction with one commit, and answers each in its own place. A
// savepoint around each claim lets one fail without taking the others with it. It does not call
// flush_wal_of.
std::vector<IndexResult<std::optional<uint64_t>>> BlockOps::claim_together(std::span<const TogetherClaim> claims) {
  std::vector<std::optional<IndexResult<std::optional<uint64_t>>>> out(claims.size());
  const auto start = Clock::now();
  auto together = [&]() -> IndexResult<void> {
    PELK_TRY(conn_.begin());
    bool any = false;
    for (size_t i = 0; i < claims.size(); ++i) {
      const TogetherClaim& one = claims[i];
      if (!(*one.check)()) {
        out[i] = std::optional<uint64_t>();
        continue;
      }
      PELK_TRY(conn_.exec("SAVEPOINT claim_one"));
      auto newly = claim(conn_, one.session, *one.blocks, *one.file);
      if (newly) {
        PELK_TRY(conn_.exec("RELEASE claim_one"));
        any = true;
        out[i] = std::optional<uint64_t>(*newly);
        continue;
      }
      // Some failures end the whole transaction (a full disk, an I/O error): then nothing of the
      // group is left to commit, and every claim of it answers that failure.
      if (conn_.autocommit()) return Err(std::move(newly).error());
      // ROLLBACK TO undoes the claim but leaves the savepoint open, so it still has to be released
      // before the next claim.
      PELK_TRY(conn_.exec("ROLLBACK TO claim_one"));
      PELK_TRY(conn_.exec("RELEASE claim_one"));
      out[i] = Err(std::move(newly).error());
    }
    // With no claim landed there is nothing to commit, and the rollback below ends the
    // transaction.
    if (any) PELK_TRY(conn_.commit());
    return {};
  };
  auto group = together();
  conn_.rollback();
  spent_waiting(Clock::now() - start);
  std::vector<IndexResult<std::optional<uint64_t>>> answers;
  answers.reserve(claims.size());
  // Say one claim is refused, one lands 30 bytes and one fails by itself. If the commit works they
  // answer empty, 30 and the third's own error. If it fails, the first two answer the commit's
  // error, and the third keeps its own.
  for (auto& o : out) {
    // Nothing of the group is in the index: each claim that had gone through, or was not reached,
    // answers the failure too.
    if (!group && (!o || o->ok())) o = Err(group.error());
    answers.push_back(std::move(*o));
  }
  return answers;
}

IndexResult<uint64_t> BlockOps::stage_pending_from(uint64_t session, const std::vector<chunk::Block>& blocks,
                                                   const std::optional<StagedFile>& file) {
  // The check always passes, so the answer always holds a count. WithTheInstall means that no
  // flush is made here.
  PELK_ASSIGN(auto n, stage_pending_checked(session, blocks, file, [] { return true; }, ClaimFlush::WithTheInstall));
  return n.value_or(0);
}

// Does not ask for a staged file: a stamp left without one is removed by the next staged_sessions.
IndexResult<void> BlockOps::stamp_staged(uint64_t session, int64_t size, int64_t mtime_ns) {
  PELK_TRY(conn_.run("INSERT OR REPLACE INTO staged_stamp (session, size, mtime_ns) VALUES (?1, ?2, ?3)",
                     static_cast<int64_t>(session), size, mtime_ns));
  return {};
}

IndexResult<std::vector<chunk::Block>> BlockOps::staged_blocks(uint64_t session) {
  return read_staged_map(conn_, session);
}

// Lists the staged files whose claim is still complete, in session order, and forgets the staged
// rows of the others. Reading and cleaning share one transaction.
IndexResult<std::vector<StagedSession>> BlockOps::staged_sessions() {
  return transaction([&](sql::Conn& c) -> IndexResult<std::vector<StagedSession>> {
    PELK_TRY(c.exec("DELETE FROM staged_stamp WHERE session NOT IN (SELECT session FROM staged_file)"));
    std::vector<StagedSession> found;
    {
      PELK_ASSIGN(sql::Stmt s, c.prepare("SELECT f.session, f.path, f.dev, f.ino, st.size, st.mtime_ns FROM "
                                         "staged_file f LEFT JOIN staged_stamp st ON st.session = f.session "
                                         "ORDER BY f.session"));
      while (true) {
        PELK_ASSIGN(bool row, s.step());
        if (!row) break;
        StagedSession ss;
        ss.session = static_cast<uint64_t>(s.int64(0));
        ss.path = s.text(1);
        ss.dev = s.int64(2);
        ss.ino = s.int64(3);
        // The left join gives nulls for a session without a stamp, which is still listed, with
        // stamp left empty.
        if (!s.is_null(4) && !s.is_null(5)) ss.stamp = StagedStamp{s.int64(4), s.int64(5)};
        found.push_back(std::move(ss));
      }
    }
    std::vector<StagedSession> out;
    for (StagedSession& ss : found) {
      PELK_ASSIGN(ss.blocks, read_staged_map(c, ss.session));
      // The blocks must cover the file from 0 without gap or overlap. Offsets 0 and 10 with
      // lengths 10 and 5 pass and end at 15; a second block at 12 would not match the end of 10.
      bool tiles = !ss.blocks.empty();
      uint64_t end = 0;
      for (const chunk::Block& b : ss.blocks) {
        if (b.offset != end) tiles = false;
        end += b.len;
      }
      // Counts mapped blocks this session no longer holds, since their bytes may have been
      // evicted.
      PELK_ASSIGN(auto unheld, c.query_int("SELECT count(*) FROM staged_map m WHERE m.session = ?1 AND NOT EXISTS "
                                           "(SELECT 1 FROM pending p WHERE p.session = m.session AND p.hash = m.hash)",
                                           static_cast<int64_t>(ss.session)));
      if (!tiles || unheld.value_or(0) != 0) {
        // Only the staged rows go. The session's holds stay in pending, so pending_sessions still
        // reports it.
        PELK_TRY(forget_staged(c, ss.session));
        continue;
      }
      out.push_back(std::move(ss));
    }
    return out;
  });
}

IndexResult<std::vector<uint64_t>> BlockOps::pending_sessions() {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT DISTINCT session FROM pending ORDER BY session"));
  std::vector<uint64_t> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.push_back(static_cast<uint64_t>(s.int64(0)));
  }
  return out;
}

IndexResult<std::vector<HashLen>> BlockOps::session_objects(uint64_t session) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT o.hash, o.len FROM pending p JOIN objects o ON o.hash = p.hash "
                                         "WHERE p.session = ?1 ORDER BY o.hash"));
  s.bind(1, static_cast<int64_t>(session));
  return read_hash_lens(s);
}

// Releases one session, or all when none is given, and answers the number of distinct blocks, so a
// block held by two sessions counts once.
IndexResult<uint64_t> BlockOps::release_pending(std::optional<uint64_t> session) {
  return transaction([&](sql::Conn& c) -> IndexResult<uint64_t> {
    std::vector<cipher::Hash> hashes;
    {
      // The hashes are read before the delete, as afterwards nothing would tell which obligations
      // to look at.
      PELK_ASSIGN(sql::Stmt s, session ? c.prepare("SELECT DISTINCT hash FROM pending WHERE session = ?1")
                                       : c.prepare("SELECT DISTINCT hash FROM pending"));
      if (session) s.bind(1, static_cast<int64_t>(*session));
      while (true) {
        PELK_ASSIGN(bool row, s.step());
        if (!row) break;
        PELK_ASSIGN(auto h, s.hash(0));
        hashes.push_back(h);
      }
    }
    if (session) {
      PELK_TRY(c.run("DELETE FROM pending WHERE session = ?1", static_cast<int64_t>(*session)));
    } else {
      PELK_TRY(c.exec("DELETE FROM pending"));
    }
    PELK_TRY(forget_staged(c, session));
    for (const cipher::Hash& h : hashes) PELK_TRY(drop_obligation_if_unused(c, h.data()));
    return static_cast<uint64_t>(hashes.size());
  });
}

IndexResult<uint64_t> BlockOps::release_session(uint64_t session) { return release_pending(session); }

// Releases at most limit holds in one short transaction; a caller repeats it until it answers 0.
IndexResult<uint64_t> BlockOps::release_session_step(uint64_t session, uint64_t limit) {
  // A session its install released already holds nothing: that is answered from a read, without
  // queueing for the write lock behind the drive's other saves.
  PELK_ASSIGN(auto holds, conn_.query_int("SELECT EXISTS (SELECT 1 FROM pending WHERE session = ?1) OR "
                                          "EXISTS (SELECT 1 FROM staged_map WHERE session = ?1) OR "
                                          "EXISTS (SELECT 1 FROM staged_file WHERE session = ?1) OR "
                                          "EXISTS (SELECT 1 FROM staged_stamp WHERE session = ?1)",
                                          static_cast<int64_t>(session)));
  // A missing answer counts as holding something, so the transaction below decides.
  if (holds.value_or(1) == 0) return uint64_t{0};
  return transaction([&](sql::Conn& c) -> IndexResult<uint64_t> {
    const int64_t sess = static_cast<int64_t>(session);
    PELK_ASSIGN(auto hashes, held_by(c, sess, static_cast<int64_t>(limit)));
    // The staged rows go in the step that finds no holds left. In between, staged_sessions would
    // find mapped blocks without a hold and drop the session from its list.
    if (hashes.empty()) {
      PELK_TRY(forget_staged(c, session));
      return uint64_t{0};
    }
    return release_holds(c, sess, hashes);
  });
}

}  // namespace pelk::index
