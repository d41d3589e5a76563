/*
 * Ends, keeps and restores staging sessions, so that the in-memory table and the holds in the
 * index agree. retire takes a session out of the table and marks it retired, then release drops
 * its hold; give_back and sweep_sessions both end sessions through retire. A Release drops the
 * hold when it ends, unless the commit's caller has gone and the session can go back into the
 * table. revive_sessions rebuilds a table from the index and releases the pending sessions it did
 * not restore.
 */
#include "daemon/service/write/save/session_life.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/evict.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/turns.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/write/save/busy_wait.h"
#include "daemon/service/write/save/save_index.h"
#include "daemon/service/write/save/stage_path.h"

namespace pelk::service {
namespace {

using std::chrono::milliseconds;

// Only lock contention is worth another attempt; for other errors release returns at once.
bool busy(const index::IndexError& e) {
  const auto* db = e.as<index::IndexError::Db>();
  return db && (db->error.primary() == SQLITE_BUSY || db->error.primary() == SQLITE_LOCKED);
}

// Whether a kept map may replace the session's: contiguous from 0 and beginning with its blocks.
bool keepable(const std::vector<chunk::Block>& map, const SessionState& s) {
  // Blocks at 0 (length 100) and 100 (length 50) pass; a second block at 120 fails, because at is
  // then 100.
  uint64_t at = 0;
  for (const chunk::Block& b : map) {
    if (b.offset != at) return false;
    at += b.len;
  }
  // A shorter map would lose blocks the session already has.
  if (!s.path || map.size() < s.blocks.size()) return false;
  for (size_t i = 0; i < s.blocks.size(); ++i) {
    if (!(map[i] == s.blocks[i])) return false;
  }
  return true;
}

}  // namespace

index::IndexResult<uint64_t> release(Daemon& drive, uint64_t id) {
  PELK_ASSIGN(index::Connections::Lease lease, save_index(drive).connections.take());
  index::Index& index = *lease;
  uint64_t total = 0;
  BusyWait wait(drive.installs_running);
  bool said = false;
  // Steps repeat until one releases nothing: steps of 200, 37 and 0 return 237. A failure part way
  // returns the error, not the count so far.
  for (;;) {
    auto step = index::with_write_wait(kBusyAttempt, [&] { return index.release_session_step(id, kReleaseStep); });
    if (step) {
      if (*step == 0) break;
      total += *step;
      continue;
    }
    if (!busy(step.error()) || !wait.again()) return Err(std::move(step).error());
    // Logged once, and only after half a second, so short waits stay quiet; said also decides
    // whether the closing message is written.
    if (!said && wait.waited() >= milliseconds(500)) {
      said = true;
      say(drive.label + ": releasing staging session " + session_hex(id) +
          "'s hold waits for the index's write lock (a landing's install holds it)");
    }
    wait.pause();
  }
  if (said) {
    say(drive.label + ": staging session " + session_hex(id) + "'s hold released after waiting " +
        std::to_string(std::chrono::duration_cast<milliseconds>(wait.waited()).count()) +
        " ms for the index's write lock");
  }
  return total;
}

void retire(Daemon& drive, uint64_t id, const std::string& reason) {
  {
    std::lock_guard table(drive.sessions->lock);
    auto found = drive.sessions->sessions.find(id);
    if (found != drive.sessions->sessions.end()) {
      // Moved out before the erase so the session outlives its table entry. hold is declared after
      // s, so the mutex is unlocked before this reference goes.
      std::shared_ptr<StagingSession> s = std::move(found->second);
      drive.sessions->sessions.erase(found);
      std::lock_guard hold(s->lock);
      s->state.retired = true;
    }
  }
  // Runs with both locks dropped, since it can wait on the index. It also runs when the id is not
  // in the table, which sweep_sessions relies on.
  auto released = release(drive, id);
  if (released) {
    say(drive.label + ": staging session " + session_hex(id) + " retired (" + reason + "); released " +
        std::to_string(*released) + " held objects");
  } else {
    say(drive.label + ": staging session " + session_hex(id) + " retired (" + reason +
        "), but releasing its hold failed: " + released.error().display());
  }
}

void give_back(Daemon& drive, uint64_t id, const cache::CacheError* error, const std::string& reason) {
  if (!error || !error->is_out_of_space()) {
    retire(drive, id, reason);
    return;
  }
  // The list is taken before retire, while the session still has its hold. This lease stays out
  // through retire, whose release takes another, and serves the drop below.
  auto index = save_index(drive).connections.take();
  index::IndexResult<std::vector<index::HashLen>> listed =
      index ? (*index)->session_objects(id) : index::IndexResult<std::vector<index::HashLen>>(Err(index.error()));
  retire(drive, id, reason);
  if (!listed) {
    say(drive.label + ": staging session " + session_hex(id) +
        " was refused for space, and what it staged could not be listed, so it stays as clean cache until evicted: " +
        listed.error().display());
    return;
  }
  if (listed->empty()) return;
  // A successful list means the lease was obtained, so dereferencing index is valid here.
  auto dropped = cache::drop_clean_unlocked(*drive.cache, **index, *listed);
  if (dropped) {
    // Rounded up, so a single byte reports as 1 MB.
    say(drive.label + ": staging session " + session_hex(id) + " was refused for space; gave back " +
        std::to_string((*dropped + 1048575) / 1048576) + " MB it had staged");
  } else {
    say(drive.label + ": staging session " + session_hex(id) +
        " was refused for space, and what it staged stays as clean cache until evicted: " + dropped.error().text());
  }
}

void sweep_sessions(Daemon& drive, SessionClock::time_point now) {
  if (!drive.sessions) return;  // a record built by hand, with no saves
  std::vector<std::pair<uint64_t, std::shared_ptr<StagingSession>>> idle;
  {
    std::lock_guard table(drive.sessions->lock);
    for (auto& [id, s] : drive.sessions->sessions) {
      // A session whose lock is taken is in use and is passed over; waiting for it would hold up
      // the whole table.
      std::unique_lock hold(s->lock, std::try_to_lock);
      if (hold.owns_lock() && now - s->state.touched >= kIdleSession) idle.emplace_back(id, s);
    }
    // Erased in a second loop, because erasing inside the first would invalidate its iterator.
    // idle keeps the sessions alive.
    for (auto& [id, s] : idle) drive.sessions->sessions.erase(id);
  }
  for (auto& [id, s] : idle) {
    {
      std::lock_guard hold(s->lock);
      // Set here because retire no longer finds the session in the table and so cannot mark it.
      s->state.retired = true;
    }
    retire(drive, id, "idle for " + std::to_string(kIdleSession.count()) + " s");
  }
}

Release& Release::operator=(Release&& o) noexcept {
  if (this != &o) {
    // The old hold is ended before its id is overwritten, and the source is disarmed below so that
    // one hold is not released twice.
    end();
    drive_ = o.drive_;
    id_ = o.id_;
    armed_ = o.armed_;
    session_ = std::move(o.session_);
    caller_gone_ = o.caller_gone_;
    o.armed_ = false;
  }
  return *this;
}

Release::~Release() { end(); }

void Release::end() {
  if (!armed_ || !drive_) return;
  // Disarmed first, so a later call does nothing.
  armed_ = false;
  Daemon& drive = *drive_;
  if (session_ && caller_gone_ && caller_gone_->load()) {
    std::optional<std::vector<chunk::Block>> map;
    {
      std::lock_guard hold(drive.cache->mu);
      auto staged = drive.cache->index.staged_blocks(id_);
      if (staged) map = std::move(staged).value();
    }
    bool kept = false;
    uint64_t staged_len = 0;
    // Without a readable map, or with one that is not keepable, control falls through to the plain
    // release.
    if (map) {
      std::lock_guard hold(session_->lock);
      if (keepable(*map, session_->state)) {
        session_->state.blocks = std::move(*map);
        session_->state.retired = false;
        session_->state.touched = SessionClock::now();
        staged_len = session_->state.staged_end();
        kept = true;
      }
    }
    if (kept) {
      {
        // The session's lock has been dropped by now; taking the table's lock inside it would
        // reverse the lock order.
        std::lock_guard table(drive.sessions->lock);
        drive.sessions->sessions[id_] = session_;
      }
      say(drive.label + ": staging session " + session_hex(id_) + " kept (" + std::to_string(staged_len / 1048576) +
          " MB staged): its commit's caller went before the install, and the mount resumes the save");
      return;
    }
  }
  auto released = release(drive, id_);
  if (!released) {
    say(drive.label + ": releasing staging session " + session_hex(id_) + " failed: " + released.error().display());
  }
}

index::IndexResult<Revived> revive_sessions(index::Index& index, const std::vector<std::string>& roots) {
  Revived out{std::make_shared<SessionTable>(), 0};
  PELK_ASSIGN(std::vector<index::StagedSession> recorded, index.staged_sessions());
  // A record that fails a check is skipped, not an error; if its session is pending, the second
  // loop releases its hold.
  for (index::StagedSession& r : recorded) {
    auto canonical = staged_path(roots, r.path);
    if (!canonical) continue;
    auto fd = open_staged(roots, r.path, *canonical);
    if (!fd) continue;
    struct stat st {};
    if (::fstat(fd->get(), &st) != 0) continue;
    // The device number is cut to 32 bits before comparing, the width in which a session keeps it.
    if (static_cast<int64_t>(static_cast<int32_t>(st.st_dev)) != r.dev || static_cast<int64_t>(st.st_ino) != r.ino) {
      continue;
    }
    // A longer file passes, a shorter one does not: blocks ending at 4096 need at least 4096
    // bytes.
    if (static_cast<uint64_t>(st.st_size) < end_of(r.blocks)) continue;
    // A copy recorded with its size and time must still be that copy: rewritten in place, it may
    // hold other bytes under the blocks the session staged.
    if (r.stamp) {
      // Whole nanoseconds: 5 s and 7 ns give 5000000007.
      const int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      if (r.stamp->size != static_cast<int64_t>(st.st_size) || r.stamp->mtime_ns != mtime) continue;
    }
    auto s = std::make_shared<StagingSession>();
    s->state.stamp = r.stamp;
    s->state.blocks = std::move(r.blocks);
    s->state.path = r.path;
    s->state.touched = SessionClock::now();
    s->state.dev = static_cast<int32_t>(r.dev);
    s->state.ino = static_cast<uint64_t>(r.ino);
    s->state.file = std::move(fd).value();
    out.table->sessions[r.session] = std::move(s);
  }
  PELK_ASSIGN(std::vector<uint64_t> pending, index.pending_sessions());
  for (uint64_t id : pending) {
    // Restored sessions keep their holds, since their saves may still go on.
    if (out.table->sessions.count(id) != 0) continue;
    PELK_ASSIGN(uint64_t released, index.release_session(id));
    out.released += released;
  }
  return out;
}

}  // namespace pelk::service
