/*
 * Puts a file's block map into the index in one of three ways: one transaction, a group of
 * installs sharing a transaction, or a run of short transactions for an item that has no blocks
 * yet. The first two share a body that replaces the old rows, releases the staging session and
 * settles which hashes owe an upload. The stepped way marks the file as installing, writes rows
 * bit by bit, seals the map, flushes and then publishes; if it stops early, the caller unwinds it.
 * Helpers return on the first error with their transaction open, so the outer methods roll back
 * after each attempt.
 */
#include "daemon/core/index/blocks/install.h"

#include <chrono>
#include <cstdio>
#include <set>

#include "daemon/core/publication/conflict/copy_name.h"
#include "daemon/core/index/blocks/staging.h"
#include "daemon/core/index/blocks/step_clock.h"
#include "daemon/core/index/durability.h"
#include "daemon/core/index/entries/guards.h"
#include "daemon/core/index/entries/ids.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/paths.h"
#include "daemon/core/index/retain/save_link.h"
#include "daemon/core/index/turns.h"
#include "platform/fault_point.h"
#include "platform/log.h"

namespace pelk::index {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr uint64_t kAskEvery = 4096;
constexpr int64_t kDeleteRange = 4096;
constexpr int64_t kReleaseChunk = 2048;
constexpr uint64_t kFlushEvery = 8192;
constexpr auto kStepBudget = milliseconds(100);
// The least time a step gets for writing rows, however slow the last commit was, so that a slow
// disk cannot bring an install to a standstill.
constexpr auto kStepFloor = milliseconds(10);

const char* const kGone = "the caller that asked for it is gone";
const char* const kLanding = "a landing is still writing its map";
const char* const kDestroyed = "it was destroyed while its save landed";

// Enlarges the page cache for a big map and puts the old size back when dropped.
class BigCache {
 public:
  BigCache(sql::Conn& conn, size_t blocks, const char* what) : conn_(conn), what_(what) {
    if (blocks < kBigMap) return;
    auto v = conn.query_int("PRAGMA cache_size");
    // The old size has to be read before it is replaced; if that fails, previous_ stays empty.
    // SQLite takes a negative cache_size as KiB, so -131072 is 131072 / 1024 = 128 MiB. Failing to
    // enlarge the cache costs only speed, hence the dropped result.
    if (v && *v) previous_ = **v;
    (void)conn.pragma("cache_size", "-131072");
    log_line("pelkos-core: an install of " + std::to_string(blocks) + " blocks runs with a 128 MB page cache");
  }
  ~BigCache() { restore_cache_size(conn_, previous_, what_); }

 private:
  sql::Conn& conn_;
  const char* what_;
  std::optional<int64_t> previous_;
};

// Counts rows of work and reports the running total to the caller's progress function. A false
// answer becomes a Stale error, which ends the install through the usual error path.
struct Counter {
  const Progress& progress;
  int64_t id;
  uint64_t n = 0;
  IndexResult<void> ask() {
    if (!progress(n)) return Err(IndexError::Stale{id, kGone});
    return {};
  }
  IndexResult<void> add(uint64_t k = 1) {
    uint64_t before = n;
    n += k;
    // Asks whenever the total crosses a multiple of 4096: going from 4095 to 4096 changes the
    // quotient from 0 to 1. A test for an exact multiple would miss some, because other code
    // raises n by whole batches.
    if (n / kAskEvery != before / kAskEvery) return ask();
    return {};
  }
};

// Enters the object before the block row that names it. The insert replaces nothing, so the file's
// old rows must be gone: the one-transaction body deletes them first, and the stepped way starts
// only on a file without rows.
IndexResult<void> write_block(sql::Conn& conn, int64_t id, uint32_t idx, const chunk::Block& b) {
  PELK_TRY(enter_resident(conn, b.hash.data(), b.len));
  PELK_ASSIGN(sql::Stmt s, conn.cached("INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (?1, ?2, ?3, ?4)"));
  s.bind(1, id).bind(2, idx).bind(3, static_cast<int64_t>(b.offset)).bind(4, sql::Blob{b.hash});
  PELK_TRY(s.run());
  return {};
}

// The write lock is let go between steps, so each later transaction must ask again whether the
// installing row is still there and carries the same session. A missing row or another session
// means the install must not go on.
IndexResult<void> still_ours(sql::Conn& conn, int64_t id, uint64_t session) {
  PELK_ASSIGN(auto s, conn.query_int("SELECT session FROM installing WHERE file_id = ?1", id));
  if (!s || static_cast<uint64_t>(*s) != session) return Err(IndexError::Stale{id, kDestroyed});
  return {};
}

// The path only fills in the answer, so a lookup that fails or finds nothing gives an empty string
// instead of failing the install.
std::string path_or_empty(sql::Conn& conn, int64_t id) {
  auto p = path_of_id(conn, id);
  return p && *p ? **p : std::string();
}

// Finds or makes the target; answers (id, path).
IndexResult<std::pair<int64_t, std::string>> target_of(sql::Conn& conn, const Install& install, uint64_t size,
                                                       int64_t now) {
  struct V {
    sql::Conn& conn;
    uint64_t size;
    int64_t now;
    IndexResult<std::pair<int64_t, std::string>> operator()(const Install::Path& p) {
      PELK_ASSIGN(auto names, components(p.path));
      // A path without components names no file, and taking the last name from an empty list would
      // be undefined.
      if (names.empty()) return Err(IndexError::IsADirectory{p.path});
      std::string last = names.back();
      names.pop_back();
      PELK_ASSIGN(int64_t folder, make_dirs(conn, names, p.path));
      PELK_ASSIGN(int64_t id, child_install(conn, folder, last, size, now));
      return std::pair<int64_t, std::string>(id, p.path);
    }
    IndexResult<std::pair<int64_t, std::string>> operator()(const Install::Child& c) {
      PELK_TRY(live_folder(conn, c.folder));
      PELK_ASSIGN(int64_t id, child_install(conn, c.folder, c.name, size, now));
      return std::pair<int64_t, std::string>(id, path_or_empty(conn, id));
    }
    IndexResult<std::pair<int64_t, std::string>> operator()(const Install::Item& i) {
      // An item is addressed by id and version, so the check comes before the update: a caller
      // working from an outdated version must not overwrite the file's size and time.
      PELK_TRY(live_at(conn, i.id, static_cast<int64_t>(i.version)));
      PELK_TRY(conn.run("UPDATE files SET size = ?2, mtime = ?3 WHERE id = ?1", i.id, static_cast<int64_t>(size), now));
      return std::pair<int64_t, std::string>(i.id, path_or_empty(conn, i.id));
    }
    IndexResult<std::pair<int64_t, std::string>> operator()(const Install::ConflictCopy& c) {
      PELK_TRY(live_folder(conn, c.folder));
      // The name is chosen and its row inserted in the same transaction, so no other writer can
      // take the name in between.
      auto name = conflict::copy_name(c.name, c.label, conn, c.folder);
      if (!name) return Err(IndexError::BadPath{c.name, "every conflict-copy name for it is taken"});
      PELK_TRY(conflict::minted(conn, c.name, *name));
      PELK_ASSIGN(int64_t id, next_file_id(conn));
      PELK_TRY(conn.run("INSERT INTO files (id, parent, name, dir, size, mtime) VALUES (?1, ?2, ?3, 0, ?4, ?5)", id,
                        c.folder, *name, static_cast<int64_t>(size), now));
      return std::pair<int64_t, std::string>(id, path_or_empty(conn, id));
    }
    IndexResult<std::pair<int64_t, std::string>> operator()(const Install::Retained& r) {
      PELK_ASSIGN(int64_t id, next_file_id(conn));
      PELK_ASSIGN(std::string path, retain::late_generation(conn, r.of, id, static_cast<int64_t>(size), r.actor));
      return std::pair<int64_t, std::string>(id, path);
    }
  };
  return std::visit(V{conn, size, now}, install.where);
}

// The whole install inside the caller's transaction.
IndexResult<Installed> install_body(sql::Conn& conn, const Install& install, uint64_t size,
                                    const std::vector<chunk::Block>& blocks, std::optional<uint64_t> session,
                                    const Progress& progress) {
  int64_t now = now_millis();
  PELK_ASSIGN(auto target, target_of(conn, install, size, now));
  const int64_t id = target.first;
  PELK_ASSIGN(bool busy, installing(conn, id));
  // A stepped install of the same file is under way. Writing here as well would mix the rows of
  // two maps under one file.
  if (busy) return Err(IndexError::Stale{id, kLanding});
  Counter count{progress, id};
  PELK_TRY(count.ask());

  // The old hashes are kept aside because their rows are deleted before the new ones are written.
  // Whether a hash is still used can be judged only after that, since both maps may contain it.
  std::vector<cipher::Hash> old;
  PELK_ASSIGN(auto top, conn.query_int("SELECT max(idx) FROM blocks WHERE file_id = ?1", id));
  if (top) {
    // Goes by ranges of idx to bound both the work of a statement and the wait until the next
    // progress question. With a highest idx of 9000 the ranges start at 0, 4096 and 8192.
    for (int64_t lo = 0; lo <= *top; lo += kDeleteRange) {
      PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT hash FROM blocks WHERE file_id = ?1 AND idx >= ?2 AND idx < ?3"));
      s.bind(1, id).bind(2, lo).bind(3, lo + kDeleteRange);
      while (true) {
        PELK_ASSIGN(bool row, s.step());
        if (!row) break;
        PELK_ASSIGN(auto h, s.hash(0));
        old.push_back(h);
      }
      // Lets go of the finished read before the rows it covered are deleted.
      s = sql::Stmt();
      PELK_TRY(conn.run("DELETE FROM blocks WHERE file_id = ?1 AND idx >= ?2 AND idx < ?3", id, lo, lo + kDeleteRange));
      count.n += static_cast<uint64_t>(conn.changes());
      PELK_TRY(count.ask());
    }
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    PELK_TRY(write_block(conn, id, static_cast<uint32_t>(i), blocks[i]));
    PELK_TRY(count.add());
  }
  PELK_TRY(count.ask());
  // The holds are released only now that the block rows are in, so that a staged hash passes from
  // the session to the file without a moment in which neither refers to it.
  if (session) {
    while (true) {
      std::vector<cipher::Hash> held;
      {
        // No offset is needed, because the rows read in one round are deleted before the next.
        // With 5000 holds the rounds take 2048, 2048 and 904, and a fourth finds nothing and ends
        // the loop.
        PELK_ASSIGN(sql::Stmt s, conn.cached("SELECT hash FROM pending WHERE session = ?1 LIMIT ?2"));
        s.bind(1, static_cast<int64_t>(*session)).bind(2, kReleaseChunk);
        while (true) {
          PELK_ASSIGN(bool row, s.step());
          if (!row) break;
          PELK_ASSIGN(auto h, s.hash(0));
          held.push_back(h);
        }
      }
      if (held.empty()) break;
      for (const cipher::Hash& h : held) {
        PELK_TRY(conn.run("DELETE FROM pending WHERE session = ?1 AND hash = ?2", static_cast<int64_t>(*session),
                          sql::Blob{h}));
      }
      // A second pass, so that the whole chunk has lost this session's holds before the
      // obligations are looked at.
      for (const cipher::Hash& h : held) PELK_TRY(drop_obligation_if_unused(conn, h.data()));
      // Each hash took two pieces of work, the deleted hold and the obligation check.
      count.n += 2 * held.size();
      PELK_TRY(count.ask());
    }
    // The session is done with: what would let a stopped commit of it be taken up goes with it.
    PELK_TRY(forget_staged(conn, *session));
  }
  for (const cipher::Hash& h : old) {
    PELK_TRY(drop_obligation_if_unused(conn, h.data()));
    PELK_TRY(count.add());
  }
  PELK_TRY(count.ask());
  // Follows both passes that drop obligations, so neither can take back what is recorded for the
  // new map.
  for (const chunk::Block& b : blocks) {
    PELK_TRY(owe_upload(conn, b.hash.data()));
    PELK_TRY(count.add());
  }
  PELK_TRY(count.ask());
  PELK_TRY(bump_generation(conn, id));
  // Read after the bump and in the same transaction, so the caller gets the generation that
  // belongs to this very map.
  PELK_ASSIGN(uint64_t generation, generation_of(conn, id));
  return Installed{id, target.second, generation};
}

IndexResult<Installed> install_in_one(sql::Conn& conn, const Install& install, uint64_t size,
                                      const std::vector<chunk::Block>& blocks, std::optional<uint64_t> session,
                                      const Progress& progress) {
  // An error below returns with the transaction still open; the caller has to roll back.
  PELK_TRY(conn.begin());
  PELK_ASSIGN(Installed done, install_body(conn, install, size, blocks, session, progress));
  PELK_TRY(conn.commit());
  return done;
}

}  // namespace

// Installing over an existing file keeps its id and changes only size and time here; its block
// rows are left to the caller. A directory of that name is refused. Only a newly made row is
// passed to link_save.
IndexResult<int64_t> child_install(sql::Conn& conn, int64_t folder, const std::string& name, uint64_t size,
                                   int64_t now_ms) {
  PELK_ASSIGN(auto found, child(conn, folder, name));
  if (found) {
    if (found->dir) return Err(IndexError::IsADirectory{name});
    PELK_TRY(conn.run("UPDATE files SET size = ?2, mtime = ?3 WHERE id = ?1", found->id, static_cast<int64_t>(size),
                      now_ms));
    return found->id;
  }
  PELK_ASSIGN(int64_t id, next_file_id(conn));
  PELK_TRY(conn.run("INSERT INTO files (id, parent, name, dir, size, mtime) VALUES (?1, ?2, ?3, 0, ?4, ?5)", id, folder,
                    name, static_cast<int64_t>(size), now_ms));
  PELK_TRY(retain::link_save(conn, folder, name, id));
  return id;
}

IndexResult<Installed> BlockOps::install_map_reporting(const Install& install, uint64_t size,
                                                       const std::vector<chunk::Block>& blocks,
                                                       std::optional<uint64_t> session, const Progress& progress) {
  std::string description = install.describe();
  PELK_TRY(check_map(description, size, blocks));
  BigCache cache(conn_, blocks.size(), "an install");
  // With FULL, a commit waits for the log to reach the disk, so a successful answer stands for a
  // durable install. It is set before the transaction begins because SQLite does not allow the
  // level to change inside one.
  PELK_TRY(conn_.pragma("synchronous", "FULL"));
  auto answer = install_in_one(conn_, install, size, blocks, session, progress);
  // Must come before the synchronous level is restored, since a failed install leaves its
  // transaction open and the level cannot change within it. After a commit there is nothing left
  // to undo.
  conn_.rollback();
  restore_synchronous(conn_, "an install");
  return answer;
}

// Answers by position, one for each install given. A failure confined to one install leaves the
// others in the group, while a failure of the transaction itself reaches all that had no error of
// their own.
std::vector<IndexResult<Installed>> BlockOps::install_together(std::span<const TogetherInstall> installs) {
  std::vector<std::optional<IndexResult<Installed>>> out(installs.size());
  // May run only when no slot is empty, as it dereferences them all. Bad maps fill theirs during
  // the check, the rest in the loop below or, if the group fails, in the last loop.
  auto answers = [&] {
    std::vector<IndexResult<Installed>> done;
    done.reserve(out.size());
    for (auto& o : out) done.push_back(std::move(*o));
    return done;
  };
  std::vector<size_t> valid;
  for (size_t i = 0; i < installs.size(); ++i) {
    const TogetherInstall& one = installs[i];
    // Maps are checked before the transaction starts, so a bad one neither holds up the write lock
    // nor disturbs the others.
    if (auto checked = check_map(one.target->describe(), one.size, *one.blocks); !checked) {
      out[i] = Err(std::move(checked).error());
    } else {
      valid.push_back(i);
    }
  }
  if (valid.empty()) return answers();
  auto together = [&]() -> IndexResult<void> {
    PELK_TRY(conn_.begin());
    bool any = false;
    for (size_t i : valid) {
      const TogetherInstall& one = installs[i];
      // The savepoint lets one install be undone while the earlier ones in the same transaction
      // stay.
      PELK_TRY(conn_.exec("SAVEPOINT together_one"));
      auto done = install_body(conn_, *one.target, one.size, *one.blocks, one.session, *one.progress);
      if (done) {
        PELK_TRY(conn_.exec("RELEASE together_one"));
        any = true;
        out[i] = std::move(done);
        continue;
      }
      // Some failures end the whole transaction (a full disk, an I/O error): then nothing of the
      // group is left to commit, and every install of it answers that failure.
      if (conn_.autocommit()) return Err(std::move(done).error());
      // ROLLBACK TO undoes the work but leaves the savepoint open; without the RELEASE after it,
      // the next install would nest inside this one.
      PELK_TRY(conn_.exec("ROLLBACK TO together_one"));
      PELK_TRY(conn_.exec("RELEASE together_one"));
      out[i] = std::move(done);
    }
    // Each install has failed by itself and holds its own error, so there is nothing to commit,
    // and the rollback below ends the transaction.
    if (!any) return {};
    // Not flushed here: the group's one flush of the log runs after the write lock is let go.
    PELK_TRY(conn_.commit());
    return {};
  };
  auto group = together();
  conn_.rollback();
  if (!group) {
    // Nothing of the group is in the index: each install that had gone through answers the failure too.
    for (size_t i : valid) {
      // Own errors are kept. If the first and third of three installs went through, the second
      // failed alone and the commit then fails, the first and third answer the commit's error and
      // the second still answers its own.
      if (!out[i] || out[i]->ok()) out[i] = Err(group.error());
    }
  }
  return answers();
}

IndexResult<Installed> BlockOps::install_map(const Install& install, uint64_t size,
                                             const std::vector<chunk::Block>& blocks) {
  return install_map_reporting(install, size, blocks, std::nullopt, [](uint64_t) { return true; });
}

// Steps are used only for an item that has no block rows and a map that is not empty; the rest
// goes through one transaction. A stopped install can then be undone by removing what it wrote,
// with no old map to bring back.
IndexResult<Installed> BlockOps::install_map_batched(const Install& install, uint64_t size,
                                                     const std::vector<chunk::Block>& blocks,
                                                     std::optional<uint64_t> session, const Progress& progress) {
  const auto* item = std::get_if<Install::Item>(&install.where);
  if (item == nullptr) return install_map_reporting(install, size, blocks, session, progress);
  std::string description = install.describe();
  PELK_TRY(check_map(description, size, blocks));
  auto start = [&]() -> IndexResult<bool> {  // true: stepped; false: hand over
    PELK_TRY(conn_.begin());
    PELK_TRY(live_at(conn_, item->id, static_cast<int64_t>(item->version)));
    PELK_ASSIGN(bool busy, installing(conn_, item->id));
    if (busy) return Err(IndexError::Stale{item->id, kLanding});
    PELK_ASSIGN(auto has, conn_.query_int("SELECT 1 FROM blocks WHERE file_id = ?1 LIMIT 1", item->id));
    if (blocks.empty() || has) return false;
    // Committed before the first block, so that other installs of this file are turned away while
    // the lock is free between steps. The NULL size marks the map as not yet sealed.
    PELK_TRY(conn_.run("INSERT INTO installing (file_id, session, version, started, size, mtime) "
                       "VALUES (?1, ?2, ?3, ?4, NULL, NULL)",
                       item->id, static_cast<int64_t>(session.value_or(0)), static_cast<int64_t>(item->version),
                       now_millis()));
    PELK_TRY(conn_.commit());
    return true;
  };
  auto stepped = start();
  conn_.rollback();
  if (!stepped) return Err(std::move(stepped).error());
  // The opening transaction has been rolled back, so the handover repeats its checks inside its
  // own.
  if (!*stepped) return install_map_reporting(install, size, blocks, session, progress);

  // Tells the unwinding below whether the seal was committed, which the error alone does not show.
  bool sealed = false;
  auto done = install_steps(item->id, item->version, size, blocks, session.value_or(0), progress, sealed);
  if (done) {
    // The file is already published, so a failure here is logged and does not turn the answer into
    // an error. The release also goes in chunks, giving way to other writers after each one that
    // found something.
    if (session) {
      while (true) {
        auto n = release_session_step(*session, 4096);
        if (!n) {
          char hex[32];
          std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(*session));
          log_line("pelkos-core: " + description + ": installed, but releasing staging session " + hex +
                   "'s hold failed: " + n.error().display() + "; it is released with the session");
          break;
        }
        if (*n == 0) break;
        yield_to_writers(key());
      }
    }
    return done;
  }
  auto unwound = unwind_install(item->id, sealed);
  const std::string why = done.error().display();
  if (unwound) {
    log_line("pelkos-core: " + description + ": its install stopped part-way (" + why + "); the " +
             std::to_string(*unwound) + " rows it had written are removed and the file is the empty version it was");
    return done;
  }
  // The outcome itself is in doubt, so this error replaces the one that stopped the install: the
  // caller must not take the file for surely unchanged.
  if (unwound.error().is<IndexError::InstallUnknown>()) {
    log_line("pelkos-core: " + description + ": its install stopped after its seal (" + why +
             "), and taking it back out could not be made durable: " + unwound.error().display());
    return Err(std::move(unwound).error());
  }
  log_line("pelkos-core: " + description + ": its install stopped part-way (" + why +
           "), and removing what it wrote failed (" + unwound.error().display() +
           "); no reader sees those rows, and the next start removes them");
  return done;
}

IndexResult<Installed> BlockOps::install_steps(int64_t id, uint64_t version, uint64_t size,
                                               const std::vector<chunk::Block>& blocks, uint64_t session,
                                               const Progress& progress, bool& sealed) {
  BigCache cache(conn_, blocks.size(), "an install in steps");
  const std::string description = "item " + std::to_string(id);
  const uint64_t rows_per_step = step_rows();
  const IndexKey here = key();
  Stepping stepping;
  if (!progress(0)) return Err(IndexError::Stale{id, kGone});
  auto budget = duration_cast<Clock::duration>(kStepBudget);
  size_t next = 0;
  uint64_t since_flush = 0, steps = 0;
  Clock::duration longest{};
  auto record = [&](Clock::duration d) {
    longest = std::max(longest, d);
    uint64_t us = static_cast<uint64_t>(duration_cast<microseconds>(d).count());
    // Raises the shared maximum without a lock. When another thread gets in first, the failed
    // exchange loads its value into seen, and the loop ends once that is at least as large.
    uint64_t seen = STEP_MAX_US.load();
    while (us > seen && !STEP_MAX_US.compare_exchange_weak(seen, us)) {
    }
    ++steps;
  };
  while (next < blocks.size()) {
    auto step = [&]() -> IndexResult<void> {
      PELK_TRY(conn_.begin());
      // Starts after begin has returned, so time spent waiting to start the transaction does not
      // use up the budget or count as lock time.
      auto began = step_now();
      PELK_TRY(still_ours(conn_, id, session));
      uint64_t wrote = 0;
      while (next < blocks.size()) {
        PELK_TRY(write_block(conn_, id, static_cast<uint32_t>(next), blocks[next]));
        PELK_TRY(owe_upload(conn_, blocks[next].hash.data()));
        // Moves on before the commit. That is sound because a failed step ends the install and is
        // never repeated with the advanced position.
        ++next;
        ++wrote;
        // A writer waiting meanwhile gets in now rather than after the budget: one with a short
        // budget of its own would give up first.
        if (wrote >= rows_per_step || step_now() - began >= budget || writer_waiting(here)) break;
      }
      bool last = next == blocks.size();
      // The size goes in with the last rows, in one transaction, so a sealed map is always a whole
      // one.
      if (last) {
        PELK_TRY(conn_.run("UPDATE installing SET size = ?2, mtime = ?3 WHERE file_id = ?1", id,
                           static_cast<int64_t>(size), now_millis()));
      }
      if (last) PELK_FAULT_POINT("install-sealing");
      auto committing = step_now();
      PELK_TRY(conn_.commit());
      auto end = step_now();
      if (last) sealed = true;
      auto commit_took = end - committing;
      // Takes the last commit's time off the next step's row time, to keep both together near 100
      // ms. A commit of 30 ms leaves 70 ms, one of 95 ms leaves the floor of 10 ms instead of 5,
      // and one of 120 ms also leaves 10 ms.
      budget = commit_took >= kStepBudget ? duration_cast<Clock::duration>(kStepFloor)
                                          : std::max(duration_cast<Clock::duration>(kStepBudget) - commit_took,
                                                     duration_cast<Clock::duration>(kStepFloor));
      record(end - began);
      since_flush += wrote;
      // Flushing as it goes spreads the disk work over a long install. The last step skips it
      // because a flush follows right after the loop.
      if (!last && since_flush >= kFlushEvery) {
        since_flush = 0;
        PELK_TRY(flush_wal_of(conn_));
      }
      // Asked after the commit, so a caller that has gone leaves committed rows behind, and it is
      // the unwinding that removes them.
      if (!progress(next)) return Err(IndexError::Stale{id, kGone});
      yield_to_writers(here);
      return {};
    };
    auto r = step();
    conn_.rollback();
    if (!r) return Err(std::move(r).error());
  }
  // The rows and the seal are flushed before the transaction that makes the map visible.
  PELK_TRY(flush_wal_of(conn_));
  PELK_FAULT_POINT("install-sealed");
  auto publish = [&]() -> IndexResult<Installed> {
    PELK_TRY(conn_.begin());
    auto began = step_now();
    // The lock was free since the last step, so the version and the installing row are both
    // checked again, in the same transaction that publishes.
    PELK_TRY(live_at(conn_, id, static_cast<int64_t>(version)));
    PELK_TRY(still_ours(conn_, id, session));
    PELK_ASSIGN(auto mtime, conn_.query_int("SELECT mtime FROM installing WHERE file_id = ?1", id));
    // Uses the time stored with the seal, so the file is dated from when its map was complete; the
    // current time stands in only if none is found.
    PELK_ASSIGN(auto published, publish_install(conn_, id, size, mtime.value_or(now_millis())));
    PELK_TRY(conn_.commit());
    record(step_now() - began);
    return Installed{id, published.first, published.second};
  };
  auto answer = publish();
  conn_.rollback();
  if (answer && blocks.size() >= kBigMap) {
    log_line("pelkos-core: " + description + ": installed " + std::to_string(blocks.size()) + " blocks in " +
             std::to_string(steps) + " steps; the longest held the index's write lock " +
             std::to_string(duration_cast<milliseconds>(longest).count()) + " ms");
  }
  return answer;
}

}  // namespace pelk::index
