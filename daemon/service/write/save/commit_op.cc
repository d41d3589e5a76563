/*
 * Turns one commit request into a new version of an item, or into a refusal that says what became
 * of the save's bytes. The request is decoded into a Commit; run() then gets hold of a staging
 * session, stages the blocks it lacks, and loops over check and install. A session leaves the
 * shared table before it is used and is marked retired under its own lock, so that one commit owns
 * it. Release guards, held by the caller of run(), end after its locks. A save whose target moved
 * on or vanished is refused, or with the landing flag kept elsewhere.
 */
#include "daemon/service/write/save/commit_op.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/fetch/opening/movie.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/turns.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/write/save/busy_wait.h"
#include "daemon/service/write/save/save_index.h"
#include "daemon/service/write/save/session.h"
#include "daemon/service/write/save/session_life.h"
#include "daemon/service/write/save/stage_pass.h"
#include "daemon/service/write/save/stage_path.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"

namespace pelk::service {
namespace {

// Bits of the optional flags byte: a request carrying 5 is a landing save that wants progress
// frames.
constexpr uint8_t kLanding = 1;
constexpr uint8_t kKnowsDiskFull = 2;
constexpr uint8_t kFrames = 4;
constexpr uint8_t kBackground = 8;
// Taking up a stopped commit reads again only the blocks of the last stretch of its map.
constexpr uint64_t kRecheckTail = 268435456;
// Counts tries of the install step alone. Only a Stale answer to an install onto the item itself
// is tried again; the third one goes to the caller as a failure.
constexpr int kAttempts = 3;

// Zero means not seeded yet, so commit_session must never store zero as a seed.
std::atomic<uint64_t> minted{0};

wire::OpResult sentence(std::string text, ops::FailureClass c = ops::FailureClass::Unclassified) {
  return Err(wire::OpError(wire::Sentence{std::move(text), c}));
}

// Statuses used below: 0xFE for a plain refusal, 0xFF when the outcome is unknown, 0xF8 for a full
// disk, 0xFB when the bytes were kept somewhere other than the item, 0xFC when they could not be
// kept at all.
wire::OpResult refused(std::string why, uint8_t status, ops::FailureClass c = ops::FailureClass::AppCompat) {
  return Err(wire::OpError(wire::Refusal{std::move(why), c, status}));
}

wire::OpResult answer(int64_t item, uint64_t size, uint64_t version) {
  wire::Bytes out;
  wire::put_u64(out, static_cast<uint64_t>(item));
  wire::put_u64(out, size);
  wire::put_u64(out, version);
  return out;
}

std::string not_the_base(int64_t item, int64_t current, uint64_t base) {
  return "item " + std::to_string(item) + " is at content version " + std::to_string(current) + ", not the " +
         std::to_string(base) + " this write started from";
}

std::string no_live_item(int64_t item) {
  return "no live item " + std::to_string(item) + ": it was deleted or replaced while the write was open";
}

// The product is formed in 128 bits because seconds times a billion can leave the 64-bit range;
// such times clamp to the nearer end. 2 s and 5 ns give 2000000005. fresh_session and verify_own
// must convert alike, or an untouched copy would look changed.
int64_t mtime_ns(const struct stat& st) {
  __int128 ns = static_cast<__int128>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (ns > INT64_MAX) return INT64_MAX;
  if (ns < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(ns);
}

Failed failed_of(const index::IndexError& e) { return Failed::of(cache::carry_index(e)); }

// Whether a session a stopped commit of the same copy left may be taken up; the reason when not.
std::optional<std::string> verify_own(const SessionState& s, const std::string& path) {
  // The stamp is read without a test, so the caller must pass only stamped sessions. Checks run
  // from cheap to costly: identity, size and time, extent of the map, then the hashes.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "the copy cannot be read (" + std::string(std::strerror(errno)) + ")";
  // A copy replaced by rename keeps its path but gets another inode, while the session's
  // descriptor still reads the old file.
  if (static_cast<int32_t>(st.st_dev) != s.dev || static_cast<uint64_t>(st.st_ino) != s.ino) {
    return std::string("the path names another file than the one it read");
  }
  if (s.stamp->size != static_cast<int64_t>(st.st_size) || s.stamp->mtime_ns != mtime_ns(st)) {
    return "the copy changed since it was read: " + std::to_string(s.stamp->size) + " bytes modified at " +
           std::to_string(s.stamp->mtime_ns) + " ns, now " + std::to_string(st.st_size) + " bytes modified at " +
           std::to_string(mtime_ns(st)) + " ns";
  }
  const uint64_t end = s.staged_end();
  // An empty map would save no work, and one that ends past the file cannot describe it.
  if (s.blocks.empty() || end > static_cast<uint64_t>(st.st_size)) {
    return "its map ends at byte " + std::to_string(end) + " of a " + std::to_string(st.st_size) + " byte copy";
  }
  // For a map ending at byte 300000000, from is 31564544. Blocks that end at or before it are
  // accepted on the stamp alone; a block that straddles it is read whole.
  const uint64_t from = end > kRecheckTail ? end - kRecheckTail : 0;
  platform::Bytes bytes;
  for (const chunk::Block& b : s.blocks) {
    if (b.offset + b.len <= from) continue;
    bytes.resize(b.len);
    auto n = platform::pread_full(s.file.get(), bytes.data(), b.len, b.offset, path);
    if (!n.ok()) return "its block at byte " + std::to_string(b.offset) + " cannot be read again (" + n.error().text + ")";
    // The count is tested before the hash, since a short read leaves part of the buffer unfilled
    // by this block.
    if (*n != b.len || cipher::block_hash(bytes) != b.hash) {
      return "its block at byte " + std::to_string(b.offset) + " no longer holds what was staged";
    }
  }
  return std::nullopt;
}

// One commit's state across its steps.
struct Commit {
  // Both references are borrowed and must outlive the commit, which lives on the stack of
  // commit_to_reporting.
  Daemon& drive;
  const wire::Request& request;
  int64_t item = 0;
  uint64_t base = 0;
  std::string given;      // the path as sent
  std::string canonical;  // as the staging check accepted it
  std::optional<uint64_t> named_id;
  bool vouched = false;
  uint8_t flags = 0;
  std::string label;
  // Set by gone() and handed to the Release guards by address, so they can tell a caller that left
  // from other endings.
  std::atomic<bool> caller_gone{false};

  bool frames() const { return (flags & kFrames) != 0; }
  // Returns true without writing when no frames were asked for, so such a caller is never found
  // gone here; false means the frame could not be written. Phase 0 carries bytes staged, 1 a wait
  // for the install lock, 2 the progress of the install. With the flag set, request.progress must
  // point to a writer.
  bool frame(uint64_t value, uint8_t phase) const { return !frames() || (*request.progress)(value, phase); }
  std::string prefix() const { return drive.label + ": "; }

  // Use it only while no install has begun, because its text promises that nothing was installed.
  // The flag has to be set before run() returns, as the guards end after that.
  wire::OpResult gone(const char* when) {
    caller_gone.store(true);
    say(prefix() + "the caller committing item " + std::to_string(item) + " from " + canonical + " is gone (" + when +
        "); nothing was installed, and the save's bytes are only in the mount's copy");
    return refused(canonical + ": the caller is gone; nothing was installed", 0xFE);
  }

  // An unknown outcome is tested first, so a failure that is also out of space still answers 0xFF.
  // A caller that does not know 0xF8 gets 0xFE with the same text.
  wire::OpResult failure(const std::string& live, const Failed& f) const {
    uint8_t status = 0xFE;
    if (f.outcome_unknown) status = 0xFF;
    else if (f.out_of_space && (flags & kKnowsDiskFull)) status = 0xF8;
    return refused("commit of " + live + " from " + canonical + ": " + f.text, status, f.failure_class);
  }
};

// The sessions a stopped commit of the same copy left in the table: the one that reaches furthest
// and passes the checks, its lock taken; the others retired.
std::shared_ptr<StagingSession> taken_up(Commit& c, uint64_t& id, std::unique_lock<std::mutex>& lock) {
  // Declared before the locks, so that on any way out the locks go before the sessions they belong
  // to.
  std::vector<std::pair<uint64_t, std::shared_ptr<StagingSession>>> candidates;
  std::vector<std::unique_lock<std::mutex>> locks;
  {
    std::lock_guard table(c.drive.sessions->lock);
    for (auto it = c.drive.sessions->sessions.begin(); it != c.drive.sessions->sessions.end();) {
      // Session locks are only tried here, because the table's lock is held: waiting for a busy
      // session would stop every other user of the table. A session in use is passed over and
      // stays in the table.
      std::unique_lock held(it->second->lock, std::try_to_lock);
      const SessionState& s = it->second->state;
      // Without a stamp, nothing could tell an untouched copy from a changed one. A session that
      // has no recorded path never equals the canonical one and is passed over too.
      if (held.owns_lock() && s.stamp && s.path == c.canonical) {
        candidates.emplace_back(it->first, it->second);
        locks.push_back(std::move(held));
        it = c.drive.sessions->sessions.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::optional<size_t> best;
  std::vector<std::pair<uint64_t, std::string>> retired;
  for (size_t i = 0; i < candidates.size(); ++i) {
    SessionState& s = candidates[i].second->state;
    // A stage that found the session before it left the table may be waiting for its lock; this
    // flag is what turns it away.
    s.retired = true;
    if (std::optional<std::string> reason = verify_own(s, c.canonical)) {
      say(c.prefix() + "the commit of " + c.canonical + " restarts from byte 0, not from its staging session " +
          session_hex(candidates[i].first) + ": " + *reason);
      retired.emplace_back(candidates[i].first, *reason);
      continue;
    }
    // The comparison is strict, so the first of two equally long sessions stays. With ends at 10,
    // 30 and 20 MB, the second displaces the first and the third is retired at once.
    if (!best || s.staged_end() > candidates[*best].second->state.staged_end()) {
      if (best) retired.emplace_back(candidates[*best].first, "a longer session of the same copy was taken up");
      best = i;
    } else {
      retired.emplace_back(candidates[i].first, "a longer session of the same copy was taken up");
    }
  }
  std::shared_ptr<StagingSession> out;
  // The winner's lock moves out to the caller, which keeps it to the end of the commit; the losers
  // are unlocked before they are retired below.
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (best && i == *best) {
      out = candidates[i].second;
      id = candidates[i].first;
      lock = std::move(locks[i]);
    } else {
      locks[i].unlock();
    }
  }
  for (const auto& [rid, reason] : retired) retire(c.drive, rid, reason);
  if (out) {
    say(c.prefix() + "staging session " + session_hex(id) + " takes up the commit of " + c.canonical +
        " from byte " + std::to_string(out->state.staged_end()) + ", where a commit of it stopped; the copy is the "
        "one it read");
  }
  return out;
}

// A new session of the daemon's own for the copy, stamped with the copy's size and time so that a
// commit stopped part-way can be taken up.
Result<std::shared_ptr<StagingSession>, cache::CacheError> fresh_session(Commit& c) {
  // Identity, size and time are read from the opened descriptor rather than the path, so they
  // describe the very file that will be staged even if the path is renamed meanwhile.
  auto fd = open_staged(c.drive.stage_roots, c.given, c.canonical);
  if (!fd) return Err(cache::CacheError(IoError::other(fd.error())));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return Err(cache::CacheError(IoError::last("read the staged copy's metadata")));
  auto s = std::make_shared<StagingSession>();
  SessionState& state = s->state;
  // The stamp reaches the index with the session's first claim, in the same transaction.
  state.stamp = index::StagedStamp{st.st_size, mtime_ns(st)};
  state.path = session_path(c.canonical);
  state.touched = SessionClock::now();
  state.dev = static_cast<int32_t>(st.st_dev);
  state.ino = static_cast<uint64_t>(st.st_ino);
  state.file = std::move(fd).value();
  // Retired from the start, although it is in no table yet: only this commit may add blocks to it,
  // never the stage operation.
  state.retired = true;
  return s;
}

// Both Release guards outlive every lock the commit takes: they end after the commit let go.
struct Guards {
  // The first guard covers the session the request named, the second the one taken up or made
  // here. A reused named session needs only the first; a rejected one leaves both armed, each with
  // its own id.
  Release named;
  Release committed;
};

wire::OpResult run(Commit& c, Guards& guards) {
  Daemon& drive = c.drive;
  // B. The named session.
  std::shared_ptr<StagingSession> named;
  // Declared after the session pointer, so it unlocks before that reference is dropped.
  std::unique_lock<std::mutex> named_lock;
  bool reuse = false;
  if (c.named_id) {
    {
      std::lock_guard table(drive.sessions->lock);
      auto found = drive.sessions->sessions.find(*c.named_id);
      if (found != drive.sessions->sessions.end()) {
        // Finding and erasing happen under one hold of the table's lock, so two commits that name
        // the same session cannot both get it. The later one finds it unknown and stages the whole
        // file.
        named = std::move(found->second);
        drive.sessions->sessions.erase(found);
      }
    }
    if (!named && c.vouched) {
      say(c.prefix() + "staging session " + session_hex(*c.named_id) + " is unknown; committing the whole file");
    }
    if (named) {
      // This may wait for a stage still working in the session. The table's lock is already
      // released, so other sessions are not held up by the wait.
      named_lock = std::unique_lock(named->lock);
      named->state.retired = true;
      guards.named = Release(drive, *c.named_id);
      std::optional<std::string> reason;
      struct stat at {}, open {};
      // The prefix is not hashed again here: the adapter vouches for its content, and only
      // identity and length are tested. A file longer than the prefix is fine, since the rest is
      // staged below; one staged to 9 MB and then cut to 1 MB is not.
      if (!c.vouched) {
        reason = "the adapter could not vouch for every stage";
      } else if (::stat(c.canonical.c_str(), &at) != 0 || static_cast<int32_t>(at.st_dev) != named->state.dev ||
                 static_cast<uint64_t>(at.st_ino) != named->state.ino) {
        reason = "the staged path no longer names the file the session read";
      } else if (::fstat(named->state.file.get(), &open) != 0 ||
                 static_cast<uint64_t>(open.st_size) < named->state.staged_end()) {
        reason = "the staged file is now shorter than the prefix the session staged";
      }
      if (reason) {
        say(c.prefix() + "not reusing staging session " + session_hex(*c.named_id) + " for item " +
            std::to_string(c.item) + ": " + *reason + "; committing the whole file");
      } else {
        reuse = true;
      }
    }
  }

  // C. The item before staging, unless the save is landed after the fact.
  if (!(c.flags & kLanding)) {
    // Read through a kept save connection rather than the drive's shared one, so that the check
    // waits neither for the lock of the shared connection nor behind its users' writes.
    auto lease = save_index(drive).connections.take();
    if (!lease) return refused(lease.error().display(), 0xFE);
    index::Index& ix = **lease;
    auto live = ix.live_path_of(c.item);
    if (!live) return refused(live.error().display(), 0xFE);
    if (!*live) return refused(no_live_item(c.item), 0xFE);
    auto version = ix.content_version(c.item);
    if (!version) return refused(version.error().display(), 0xFE);
    // An early refusal that spares staging a large file for nothing. It does not settle the
    // matter, since the version can still move before the checks of step F.
    if (static_cast<uint64_t>(*version) != c.base) return refused(not_the_base(c.item, *version, c.base), 0xFE);
  }

  // D. The session to commit.
  std::shared_ptr<StagingSession> session;
  std::unique_lock<std::mutex> session_lock;
  uint64_t session_id = 0;
  // A staging failure is kept here rather than answered at once: step G words it with the item's
  // path, which is read only there, and the checks before it may refuse first.
  std::optional<Failed> failed;
  if (reuse) {
    // The lock stays in named_lock on this path, and session_lock remains empty.
    session = named;
    session_id = *c.named_id;
    guards.named.carry(session, &c.caller_gone);
  } else {
    // A stopped commit's session is preferred to a new one; only when none passes is an id minted
    // and the copy opened afresh.
    if (!c.canonical.empty()) session = taken_up(c, session_id, session_lock);
    if (!session) {
      session_id = commit_session(drive);
      auto made = fresh_session(c);
      if (made) {
        session = std::move(made).value();
        session_lock = std::unique_lock(session->lock);
      } else {
        failed = Failed::of(made.error());
      }
    }
    if (session) {
      guards.committed = Release(drive, session_id);
      guards.committed.carry(session, &c.caller_gone);
    }
  }

  // E. Staging the rest.
  SaveProgress progress = [&c](uint64_t value, uint8_t phase) { return c.frame(value, phase); };
  size_t reused_blocks = 0;
  uint64_t reused_end = 0;
  uint64_t size = 0;
  if (session) {
    SessionState& s = session->state;
    // Noted before the pass adds its own blocks, so that the closing log line counts only what was
    // reused.
    reused_blocks = s.blocks.size();
    reused_end = s.staged_end();
    if (reused_end > 0 && !c.frame(reused_end, 0)) return c.gone("before it staged");
    struct stat st {};
    if (::fstat(s.file.get(), &st) != 0) {
      failed = Failed::of(cache::CacheError(IoError::last("read the staged copy's metadata")));
    } else {
      // The size comes from the descriptor now, so bytes written after the last stage are included
      // in the pass. With 12 MB staged of a 16 MB copy, only the part after the staged end is
      // read.
      size = static_cast<uint64_t>(st.st_size);
      auto staged = stage_pass(drive, session_id, s, reused_end, size, true, (c.flags & kBackground) != 0, progress);
      if (!staged && staged.error().gone()) return c.gone("while it was staged");
      if (!staged) {
        say(c.prefix() + "staging item " + std::to_string(c.item) + " from " + c.canonical +
            " for its commit failed: " + staged.error().text());
        // Not reached for a caller that left, whose staged blocks a later commit of the same copy
        // may take up.
        give_back(drive, session_id, &*staged.error().error, "its commit could not stage the file");
        failed = Failed::of(staged.error());
      } else {
        // The pass began at the old end, so the new blocks follow the old ones and the map stays
        // in file order.
        s.blocks.insert(s.blocks.end(), staged->begin(), staged->end());
      }
    }
  } else if (!failed) {
    failed = Failed{"no staged session to install from", false, false, ops::FailureClass::Unclassified};
  }

  // F. Locks, checks and install. The install lock covers the checks and the staging for install;
  // it is let go before the install itself, so that saves checked one after another install
  // together in one group commit. The install checks the target again inside its transaction
  // (a version moved on meanwhile is Stale, and the next attempt checks again under the lock).
  const uint64_t end = session ? session->state.staged_end() : 0;
  std::unique_lock install(drive.install_lock, std::defer_lock);
  std::optional<cache::Staged> staged;
  for (int attempt = 1;; ++attempt) {
    // The lock is tried first so that a wait can be announced with a phase 1 frame; a caller found
    // gone then never joins the queue.
    if (!install.try_lock()) {
      if (c.frames() && !c.frame(end, 1)) return c.gone("before its install");
      install.lock();
    }
    if (!c.frame(0, 2)) return c.gone("before its install");
    // The checks read through a kept save connection (as in C): under the install lock, a wait for
    // the shared connection would hold every other saver of the drive back with it.
    index::IndexResult<std::optional<std::string>> live = std::optional<std::string>{};
    index::IndexResult<std::optional<index::FileEntry>> entry = std::optional<index::FileEntry>{};
    std::optional<int64_t> current;
    std::optional<std::pair<std::string, std::optional<int64_t>>> origin;
    {
      // The inner scope returns the connection before the commit goes on to wait for the cache
      // lock or install.
      auto lease = save_index(drive).connections.take();
      if (!lease) return refused(lease.error().display(), 0xFE);
      index::Index& ix = **lease;
      live = ix.live_path_of(c.item);
      if (!live) return refused(live.error().display(), 0xFE);
      entry = ix.entry(c.item);
      if (!entry) return refused(entry.error().display(), 0xFE);
      if (*live) {
        auto v = ix.content_version(c.item);
        if (!v) return refused(v.error().display(), 0xFE);
        current = *v;
      } else {
        // Asked only when no live path exists: it yields the path the item last had and perhaps
        // its folder, which decide where an orphaned save can go.
        auto o = ix.retained_origin(c.item);
        if (!o) return refused(o.error().display(), 0xFE);
        origin = *o;
      }
    }

    // Base means the item is still where the save started, Stale that its version moved on, Orphan
    // that it is gone but has a retained origin. The last two need the landing flag. With base 7
    // and current version 9, a plain save is refused and a landing one becomes Stale.
    enum class Way { Base, Stale, Orphan } way = Way::Base;
    if (*live && static_cast<uint64_t>(*current) != c.base) {
      if (!(c.flags & kLanding)) return refused(not_the_base(c.item, *current, c.base), 0xFE);
      way = Way::Stale;
    } else if (!*live) {
      if (!origin || !(c.flags & kLanding)) return refused(no_live_item(c.item), 0xFE);
      way = Way::Orphan;
    }
    const std::string live_path = live->value_or(origin ? origin->first : std::to_string(c.item));

    // G. The install.
    if (failed) return c.failure(live_path, *failed);
    // Done once and kept across attempts: a retry changes the target, not the bytes.
    if (!staged) {
      // The cache's lock is taken for the staging alone: the checks above need only the index,
      // and the drive's other savers plan and count their batches under this lock meanwhile.
      auto cache_lock = lock_reporting(drive.cache->mu, end, progress);
      if (!cache_lock) return c.gone("before its install");
      std::optional<index::StagedFile> file;
      // A session without a path the index can record is staged without the file's identity and
      // stamp.
      if (session->state.path) {
        file = index::StagedFile{*session->state.path, session->state.dev, static_cast<int64_t>(session->state.ino),
                                 session->state.stamp};
      }
      BusyWait wait(drive.installs_running);
      for (;;) {
        auto made = index::with_write_wait(kBusyAttempt, [&] {
          return drive.cache->stage_for_install(session_id, file, session->state.file.get(), session->state.blocks);
        });
        if (made) {
          staged = std::move(made).value();
          break;
        }
        // Each try waits a bounded time for the index. The cache lock is let go for the pause
        // between tries, since other savers need it and would otherwise be stalled too; it is held
        // again before the next try.
        if (index_busy(made.error()) && wait.again()) {
          cache_lock->unlock();
          wait.pause();
          cache_lock->lock();
          continue;
        }
        return c.failure(live_path, Failed::of(made.error()));
      }
      // From here the size is that of the staged map, which is what the answer and the log report.
      size = staged->size;
      cache_lock->unlock();
      (void)c.frame(size, 0);
    }

    index::Install target;
    std::string why;
    if (way == Way::Base) {
      target.where = index::Install::Item{c.item, c.base};
    } else if (way == Way::Stale) {
      why = not_the_base(c.item, *current, c.base);
      // A conflict copy needs a folder to go into, so without an entry the bytes stay with the
      // mount alone.
      if (!*entry) {
        const std::string reason = "item " + std::to_string(c.item) + " has no folder";
        say(c.prefix() + "a stale save onto " + live_path + " could NOT be kept as a conflict copy (" + reason +
            "); only the mount holds its bytes: " + why);
        return refused(why + "; no conflict copy was kept: " + reason, 0xFC);
      }
      auto lease = save_index(drive).connections.take();
      // A landing save may repeat one that already arrived. If the current version holds the same
      // bytes, the answer is a success with that version. When the comparison itself fails, a copy
      // is kept: a duplicate costs less than lost bytes.
      auto held = lease ? staged->held_by(**lease, c.item, *current) : index::IndexResult<bool>(Err(lease.error()));
      if (!held) {
        say(c.prefix() + "could not compare a stale save with item " + std::to_string(c.item) + " at version " +
            std::to_string(*current) + " (" + held.error().display() + "); keeping it as a conflict copy");
      } else if (*held) {
        // No install will use up this session's blocks, so it is released by hand. A failure is
        // only logged, because the answer holds either way.
        auto released = release(drive, session_id);
        if (!released) {
          say(c.prefix() + "releasing staging session " + session_hex(session_id) + " failed: " +
              released.error().display());
        }
        say(c.prefix() + "a save onto " + live_path + " from version " + std::to_string(c.base) +
            " is already on the drive: version " + std::to_string(*current) + " holds the same " +
            std::to_string(size) + " bytes, so nothing was installed and no conflict copy was made");
        return answer(c.item, size, static_cast<uint64_t>(*current));
      }
      target.where = index::Install::ConflictCopy{(*entry)->parent, platform::last_component(live_path), c.label};
    } else {
      why = no_live_item(c.item);
      // With a known folder the bytes become a visible conflict copy there; without one they join
      // the retained generations of the deleted item.
      if (origin->second && *entry) {
        target.where =
            index::Install::ConflictCopy{(*entry)->parent, platform::last_component(origin->first), c.label};
      } else {
        target.where = index::Install::Retained{c.item, c.label};
      }
    }

    index::Progress installing = [&c](uint64_t n) { return c.frame(n, 2); };
    // Counted before the install lock is released, so the next saver to get the lock already sees
    // this install running.
    drive.installs_running.fetch_add(1);
    install.unlock();
    auto installed = staged->install(save_index(drive).group, target, installing);
    const uint64_t counted = drive.installs_done.fetch_add(1) + 1;
    drive.installs_running.fetch_sub(1);

    // The loop checks again under the lock. If the version really moved, that round refuses the
    // save, or turns it into a Stale one when it is landing.
    if (!installed && way == Way::Base && installed.error().is<index::IndexError::Stale>() && attempt < kAttempts) {
      continue;
    }
    if (installed) {
      {
        // The saves of one group commit are finished once: a finishing that began after this
        // install was counted already flushed the touches and trimmed for it.
        std::lock_guard hold(drive.cache->mu);
        // Suppose installs 4, 5 and 6 are all counted before the first of them gets here. It
        // records 6, and the other two find their numbers covered and skip the finishing.
        if (drive.installs_finished < counted) {
          drive.installs_finished = drive.installs_done.load();
          drive.cache->finish_install(installed->path);
        }
      }
      // The install already stands, so a failure from here on is logged and does not change the
      // answer.
      auto conn = save_index(drive).connections.take();
      if (!conn) {
        say(c.prefix() + installed->path + ": its duration was not recorded (" + conn.error().display() +
            "); its first open will fetch the head in two waves");
      } else {
        opening::record_movie_seconds_on((*conn)->conn(), installed->id, static_cast<int64_t>(installed->generation),
                                         installed->path, session->state.file.get());
      }
    }
    // A kept copy is still a refusal, as the item the caller named did not receive the bytes. 0xFB
    // tells the caller they are on the drive, 0xFC that only the mount has them.
    if (way == Way::Stale) {
      if (!installed) {
        const std::string reason = installed.error().display();
        say(c.prefix() + "a stale save onto " + live_path + " could NOT be kept as a conflict copy (" + reason +
            "); only the mount holds its bytes: " + why);
        return refused(why + "; no conflict copy was kept: " + reason, 0xFC);
      }
      say(c.prefix() + "kept a stale save onto " + live_path + " as " + installed->path +
          "; the original is untouched: " + why);
      return refused(why + "; kept as " + installed->path, 0xFB);
    }
    // Answered like a stale save: 0xFB once the bytes are kept, 0xFC when they are not.
    if (way == Way::Orphan) {
      const std::string& from = origin->first;
      if (!installed) {
        say(c.prefix() + "a save onto item " + std::to_string(c.item) + ", deleted or replaced as " + from +
            ", could NOT be kept (" + installed.error().display() + "); only the mount holds its bytes");
        return refused(why + "; not kept: " + installed.error().display(), 0xFC);
      }
      const std::string kept = std::holds_alternative<index::Install::Retained>(target.where)
                                   ? "kept in retention as item " + std::to_string(installed->id) +
                                         ", a later generation of " + from
                                   : "kept as " + installed->path;
      say(c.prefix() + "a save onto item " + std::to_string(c.item) + " landed after " + from +
          " was deleted or replaced; " + kept);
      return refused(why + "; " + kept, 0xFB);
    }
    if (!installed) return c.failure(live_path, failed_of(installed.error()));
    if (installed->id != c.item) {
      return sentence("commit for item " + std::to_string(c.item) + " installed onto item " +
                      std::to_string(installed->id) + " instead");
    }
    if (reuse) {
      say(c.prefix() + installed->path + " reused " + std::to_string(reused_blocks) + " blocks (" +
          std::to_string(reused_end >> 20) + " MB) staged by session " + session_hex(session_id) +
          "; read only the rest");
    }
    say(c.prefix() + "committed " + installed->path + " (" + std::to_string(size) + " bytes) from " + c.canonical +
        " onto id " + std::to_string(c.item));
    return answer(c.item, size, installed->generation);
  }
}

}  // namespace

// The first call seeds the counter from the wall clock, so a restarted daemon does not begin at
// the same numbers again. Of several racing threads one exchange wins and the rest use its seed. A
// clock at or before the epoch gives 1, since 0 means unseeded.
uint64_t commit_session(Daemon& drive) {
  uint64_t expected = 0;
  if (minted.load() == 0) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    (void)minted.compare_exchange_strong(expected, ns > 0 ? static_cast<uint64_t>(ns) : 1);
  }
  for (;;) {
    // Counter value 5 becomes 0x8000000000000005. The id is checked against the table but not
    // entered in it; the counter keeps two concurrent commits from getting the same one.
    const uint64_t id = minted.fetch_add(1) | (uint64_t{1} << 63);
    std::lock_guard table(drive.sessions->lock);
    if (drive.sessions->sessions.count(id) == 0) return id;
  }
}

wire::OpResult commit_to_reporting(Daemon& drive, const wire::Request& request) {
  // Sixteen bytes cover the item and the base, so both can be read below without a test.
  if (request.body.size() < 16) return sentence("short body");
  wire::Body body(request.body);
  Commit c{drive, request};
  c.item = static_cast<int64_t>(*body.u64());
  c.base = *body.u64();
  auto text = body.str();
  if (!text) return sentence(text.error().text);
  c.given = std::string(*text);
  auto canonical = staged_path(drive.stage_roots, c.given);
  if (!canonical) return refused(std::move(canonical).error(), 0xFE);
  c.canonical = std::move(canonical).value();
  if (body.left() > 0) {
    // Nothing left means no session, no vouching and no flags. Anything from 1 to 8 bytes cannot
    // hold the session id and the vouched byte, and is refused.
    if (body.left() < 9) return sentence("short body");
    c.named_id = *body.u64();
    c.vouched = *body.u8() != 0;
    if (body.left() > 0) {
      c.flags = *body.u8();
      auto label = body.str();
      if (!label) return sentence(label.error().text);
      c.label = std::string(*label);
    }
  }
  // Declared after the commit, so destroyed before it: the guards were given the address of its
  // caller_gone flag, which must still exist when they end.
  Guards guards;
  return run(c, guards);
}

}  // namespace pelk::service
