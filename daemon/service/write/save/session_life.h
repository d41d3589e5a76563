// The life of a staging session after staging created it: retiring it and releasing the pending
// rows that hold its blocks, giving back what a session refused for space staged, sweeping idle
// sessions, keeping the session of a commit whose caller went away, and reviving the sessions the
// index still records when the drive opens.
//
// Thread-safety: every call may run on any thread. Lock order: the session table, then one
// session; the cache lock only briefly and alone. Releases write the index through a connection
// leased from the drive's kept ones (save_index), never the drive's main one, so they wait only on
// the database's write lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/index/error.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/write/save/session.h"
#include "platform/result.h"

namespace pelk::index {
class Index;
}

namespace pelk::service {

// A session untouched this long is swept.
inline constexpr std::chrono::seconds kIdleSession{600};
// Pending rows released per transaction.
inline constexpr uint64_t kReleaseStep = 4096;

// Releases the session's pending rows in steps; answers how many were released.
index::IndexResult<uint64_t> release(Daemon& drive, uint64_t id);

// Takes the session out of the table, marks it retired and releases its hold; logs the outcome.
void retire(Daemon& drive, uint64_t id, const std::string& reason);

// Retires the session; when the error is an out-of-space refusal, also drops what it staged.
void give_back(Daemon& drive, uint64_t id, const cache::CacheError* error, const std::string& reason);

// Retires every session untouched for kIdleSession at `now` whose lock is free.
void sweep_sessions(Daemon& drive, SessionClock::time_point now);

// The guard a commit holds over the session it works on: when it ends armed, it keeps the session
// for the mount when the commit's caller went before the install (and the session's staged map
// still agrees with the index), and releases it otherwise.
class Release {
 public:
  Release() = default;
  Release(Daemon& drive, uint64_t id) : drive_(&drive), id_(id), armed_(true) {}
  Release(Release&& o) noexcept { *this = std::move(o); }
  Release& operator=(Release&& o) noexcept;
  ~Release();

  // The committed session and the commit's flag that says its caller went away.
  void carry(std::shared_ptr<StagingSession> session, const std::atomic<bool>* caller_gone) {
    session_ = std::move(session);
    caller_gone_ = caller_gone;
  }
  void disarm() { armed_ = false; }
  uint64_t id() const { return id_; }

 private:
  void end();

  Daemon* drive_ = nullptr;
  uint64_t id_ = 0;
  bool armed_ = false;
  std::shared_ptr<StagingSession> session_;
  const std::atomic<bool>* caller_gone_ = nullptr;
};

struct Revived {
  std::shared_ptr<SessionTable> table;
  uint64_t released = 0;  // pending rows of sessions not revived
};

// Rebuilds the session table from the index's records: a session is revived only when its path
// still passes the staging check, its file opens as the same file (device, inode), no shorter than
// what was staged, and unchanged since its stamp (size, mtime) when it has one. The pending rows
// of every other session are released.
index::IndexResult<Revived> revive_sessions(index::Index& index, const std::vector<std::string>& roots);

}  // namespace pelk::service
