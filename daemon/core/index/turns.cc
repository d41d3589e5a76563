#include "daemon/core/index/turns.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log.h"

namespace pelk::index {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

thread_local std::optional<Clock::time_point> WAITING_SINCE;
thread_local Duration WRITE_LOCK_BUDGET = kDefaultWriteBudget;
thread_local Duration WAKE = 1ms;
thread_local bool STEPPING = false;
thread_local bool ASKED = false;
thread_local Duration SPENT{};

struct Asking {
  uint64_t seq;
  IndexKey key;
  std::thread::id thread;
  Clock::time_point at;
};

std::mutex& asking_mu() {
  static auto* mu = new std::mutex();
  return *mu;
}
std::vector<Asking>& asking() {
  static auto* a = new std::vector<Asking>();
  return *a;
}
std::atomic<uint64_t> ASK_SEQ{0};
// How many entries ASKING holds, so that a look while nobody waits costs one load.
std::atomic<size_t> ASKING_ENTRIES{0};

std::mutex& waited_mu() {
  static auto* mu = new std::mutex();
  return *mu;
}
std::vector<std::pair<IndexKey, int64_t>>& waited_at() {
  static auto* w = new std::vector<std::pair<IndexKey, int64_t>>();
  return *w;
}
Clock::time_point base_instant() {
  static const Clock::time_point base = Clock::now();
  return base;
}
int64_t micros_now() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - base_instant()).count();
}

// Where the writers of one index that found its lock taken wait for a commit or rollback to end.
// Every connection of the index in this process counts its ends here, so a waiter tries again as
// soon as the lock is let go instead of at its next pause.
struct WaitingRoom {
  std::mutex mu;
  std::condition_variable ended;
  uint64_t ends = 0;
  size_t pausing = 0;  // writers in their pause now
};

// Keys are interned strings that live for the process, so a box lives for the process too: it is
// the hooks' argument. One box per key and checkpoint setting.
struct KeyBox {
  IndexKey key;
  int checkpoint_pages;  // the WAL length that starts a passive checkpoint after a commit; 0 never
  WaitingRoom* room;
};

KeyBox* box_for(IndexKey key, int checkpoint_pages) {
  static std::mutex mu;
  static auto* boxes = new std::vector<KeyBox*>();
  std::lock_guard<std::mutex> lock(mu);
  WaitingRoom* room = nullptr;
  for (KeyBox* b : *boxes) {
    if (b->key != key) continue;
    if (b->checkpoint_pages == checkpoint_pages) return b;
    room = b->room;
  }
  boxes->push_back(new KeyBox{key, checkpoint_pages, room != nullptr ? room : new WaitingRoom});
  return boxes->back();
}

// SQLite's own checkpoint length for a connection that set none.
constexpr int kDefaultCheckpointPages = 1000;

thread_local uint64_t ENDS_SEEN = 0;

void tell_waiters(KeyBox* box) {
  {
    std::lock_guard<std::mutex> lock(box->room->mu);
    ++box->room->ends;
  }
  box->room->ended.notify_all();
}

// Entries 1 s old belong to threads that stopped trying without committing or rolling back.
void prune_locked() {
  auto now = Clock::now();
  auto& list = asking();
  for (auto it = list.begin(); it != list.end();) {
    if (now - it->at >= 1s) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - it->at).count();
      log_line("pelkos-core: a writer that asked for the index's write lock has not looked again for " +
               std::to_string(ms) + " ms; an install stops waiting for it to have its turn");
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  ASKING_ENTRIES = list.size();
}

int busy_handler(void* arg, int calls) {
  IndexKey key = static_cast<KeyBox*>(arg)->key;
  auto now = Clock::now();
  if (calls == 0 || !WAITING_SINCE) WAITING_SINCE = now;
  if (now - *WAITING_SINCE >= WRITE_LOCK_BUDGET) {
    WAITING_SINCE.reset();
    had_its_turn();
    return 0;
  }
  if (!STEPPING) {
    {
      std::lock_guard<std::mutex> lock(waited_mu());
      int64_t us = micros_now();
      bool found = false;
      for (auto& [k, t] : waited_at()) {
        if (k == key) {
          t = us;
          found = true;
          break;
        }
      }
      if (!found) waited_at().emplace_back(key, us);
    }
    std::lock_guard<std::mutex> lock(asking_mu());
    auto self = std::this_thread::get_id();
    bool found = false;
    for (Asking& a : asking()) {
      if (a.thread == self) {
        a.key = key;
        a.at = now;
        found = true;
        break;
      }
    }
    if (!found) asking().push_back(Asking{ASK_SEQ.fetch_add(1) + 1, key, self, now});
    ASKING_ENTRIES = asking().size();
    ASKED = true;
  }
  auto before = Clock::now();
  {
    // Waits for the next end of a write on this index, at most WAKE: a rollback that ended before
    // the wait began, or a writer in another process, is only seen by trying again. On a later
    // call the count is the one seen just before the last try, so an end in between is not missed.
    WaitingRoom& room = *static_cast<KeyBox*>(arg)->room;
    std::unique_lock<std::mutex> lock(room.mu);
    if (calls == 0) ENDS_SEEN = room.ends;
    ++room.pausing;
    room.ended.wait_for(lock, WAKE, [&] { return room.ends != ENDS_SEEN; });
    --room.pausing;
    ENDS_SEEN = room.ends;
  }
  SPENT += Clock::now() - before;
  return 1;
}

int commit_hook(void*) {
  had_its_turn();
  return 0;  // never turns the commit into a rollback
}

// Called once a rollback has let the write lock go.
void rollback_hook(void* arg) {
  had_its_turn();
  tell_waiters(static_cast<KeyBox*>(arg));
}

// Called after a commit that wrote to the log, once the write lock is let go. It takes the place
// of SQLite's own hook, so it also starts the passive checkpoint that hook would have.
int wal_hook(void* arg, sqlite3* db, const char* schema, int frames) {
  auto* box = static_cast<KeyBox*>(arg);
  tell_waiters(box);
  if (box->checkpoint_pages > 0 && frames >= box->checkpoint_pages) (void)sqlite3_wal_checkpoint(db, schema);
  return SQLITE_OK;
}

}  // namespace

sql::SqlResult<void> wait_for_the_writer_on(sqlite3* db) {
  KeyBox* box = box_for(index_key(db), kDefaultCheckpointPages);
  int rc = sqlite3_busy_handler(db, busy_handler, box);
  if (rc != SQLITE_OK) {
    return Err(sql::SqlError{rc, "setting the busy handler: " + std::string(sqlite3_errstr(rc))});
  }
  sqlite3_commit_hook(db, commit_hook, nullptr);
  sqlite3_rollback_hook(db, rollback_hook, box);
  sqlite3_wal_hook(db, wal_hook, box);
  return {};
}

void checkpoint_after(sqlite3* db, int pages) {
  sqlite3_wal_hook(db, wal_hook, box_for(index_key(db), pages > 0 ? pages : 0));
}

void had_its_turn() {
  if (!ASKED) return;
  ASKED = false;
  auto self = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(asking_mu());
  std::erase_if(asking(), [&](const Asking& a) { return a.thread == self; });
  ASKING_ENTRIES = asking().size();
}

namespace {

// Whether a writer of this index found its lock taken within the last 15 ms.
bool asked_lately(IndexKey key) {
  std::lock_guard<std::mutex> lock(waited_mu());
  for (auto& [k, t] : waited_at()) {
    if (k == key && micros_now() - t < 15000) return true;
  }
  return false;
}

}  // namespace

void yield_to_writers(IndexKey key) {
  // Nobody to yield to: the next step goes on at once, with no pause on a save that waits for it.
  if (writers_asking(key) == 0 && !asked_lately(key)) return;
  std::this_thread::sleep_for(3ms);
  uint64_t snapshot = ASK_SEQ.load();
  while (true) {
    bool earlier = false;
    {
      std::lock_guard<std::mutex> lock(asking_mu());
      prune_locked();
      for (const Asking& a : asking()) {
        if (a.seq <= snapshot && a.key == key) {
          earlier = true;
          break;
        }
      }
    }
    if (!earlier) break;
    std::this_thread::sleep_for(1ms);
  }
  auto deadline = Clock::now() + 40ms;
  while (true) {
    std::optional<int64_t> last;
    {
      std::lock_guard<std::mutex> lock(waited_mu());
      for (auto& [k, t] : waited_at()) {
        if (k == key) last = t;
      }
    }
    if (!last || micros_now() - *last >= 15000 || Clock::now() >= deadline) return;
    std::this_thread::sleep_for(1ms);
  }
}

bool writer_waiting(IndexKey key) {
  if (ASKING_ENTRIES.load(std::memory_order_relaxed) == 0) return false;
  auto now = Clock::now();
  auto self = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(asking_mu());
  for (const Asking& a : asking()) {
    if (a.key == key && a.thread != self && now - a.at < 100ms) return true;
  }
  return false;
}

RetryPause::RetryPause(Duration pause) : previous_(std::exchange(WAKE, pause)) {}
RetryPause::~RetryPause() { WAKE = previous_; }

WriteWait::WriteWait(Duration budget) : previous_(std::exchange(WRITE_LOCK_BUDGET, budget)) {}
WriteWait::~WriteWait() { WRITE_LOCK_BUDGET = previous_; }

Stepping::Stepping() : previous_(std::exchange(STEPPING, true)) {}
Stepping::~Stepping() { STEPPING = previous_; }

void spent_waiting(Duration d) { SPENT += d; }
Duration time_spent_waiting() { return SPENT; }

size_t writers_pausing(IndexKey key) {
  WaitingRoom& room = *box_for(key, kDefaultCheckpointPages)->room;
  std::lock_guard<std::mutex> lock(room.mu);
  return room.pausing;
}

size_t writers_asking(IndexKey key) {
  std::lock_guard<std::mutex> lock(asking_mu());
  size_t n = 0;
  for (const Asking& a : asking()) n += a.key == key;
  return n;
}

}  // namespace pelk::index
