// Writer turns inside one process. Every index connection's busy handler makes a writer that finds
// the write lock taken wait up to this thread's budget, and queues it in a process-wide list of
// writers that asked. It tries again as soon as a commit or rollback of the index in this process
// lets the lock go, and at least every 1 ms (for writers in other processes). A stepwise install
// yields between its steps until every writer that asked before it has had its turn, and goes
// straight on when none asked.
//
// Thread-safety: all functions may be called from any thread; the per-thread settings (budget,
// stepping) affect only the calling thread. The process-wide lists are each behind their own mutex,
// held only for a short look or update.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "daemon/core/index/key.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

using Duration = std::chrono::steady_clock::duration;

inline constexpr std::chrono::milliseconds kDefaultWriteBudget{15000};
// The budget of the daemon's commit path and of the cache's admission.
inline constexpr std::chrono::milliseconds kShortWriteBudget{10};

// Installs the busy handler keyed by the connection's index, and the commit and rollback hooks that
// end this thread's turn. Fails with "setting the busy handler" and SQLite's result code.
sql::SqlResult<void> wait_for_the_writer_on(sqlite3* db);

// Sets the WAL length (in pages) after which a commit on this connection starts a passive
// checkpoint; 0 never. Use it instead of the wal_autocheckpoint pragma, which would take the place
// of the hook that wakes the index's waiting writers.
void checkpoint_after(sqlite3* db, int pages);

// Ends this thread's turn: its entry leaves the queue of writers that asked.
void had_its_turn();

// Called by a stepwise install between two steps: returns at once when no writer of this index is
// queued and none found its lock taken in the last 15 ms. Otherwise pauses 3 ms, waits until the
// writers that asked earlier on this index have had their turn, then up to 40 ms more while other
// writers keep arriving.
void yield_to_writers(IndexKey key);

// Whether another thread is waiting for this index's write lock right now: it asked, and tried
// again within the last 100 ms. A stepwise install asks this while it holds the lock and ends its
// step early, so that a writer with a short budget gets its turn before that budget runs out.
bool writer_waiting(IndexKey key);

// Runs work with this thread's write-lock budget set to `budget`, and puts the previous one back
// when work returns or unwinds.
class WriteWait {
 public:
  explicit WriteWait(Duration budget);
  ~WriteWait();
  WriteWait(const WriteWait&) = delete;
  WriteWait& operator=(const WriteWait&) = delete;

 private:
  Duration previous_;
};

template <class F>
auto with_write_wait(Duration budget, F&& work) {
  WriteWait restore(budget);
  return work();
}

// Sets the calling thread's longest pause between two tries of a taken write lock (1 ms unless
// set), and puts the previous one back when dropped.
class RetryPause {
 public:
  explicit RetryPause(Duration pause);
  ~RetryPause();
  RetryPause(const RetryPause&) = delete;
  RetryPause& operator=(const RetryPause&) = delete;

 private:
  Duration previous_;
};

// Marks the calling thread as running a step of a stepwise install: it waits like any writer but
// does not queue as one that asked. Restores the previous flag when dropped.
class Stepping {
 public:
  Stepping();
  ~Stepping();
  Stepping(const Stepping&) = delete;
  Stepping& operator=(const Stepping&) = delete;

 private:
  bool previous_;
};

// Adds to the time this thread has spent waiting (its own pauses between retries).
void spent_waiting(Duration d);
// The time this thread has spent waiting so far.
Duration time_spent_waiting();

// How many writers are queued as asking for this index's write lock (status lines and tests).
size_t writers_asking(IndexKey key);
// How many writers of this index are in their pause between two tries right now (tests).
size_t writers_pausing(IndexKey key);

}  // namespace pelk::index
