#include "daemon/core/index/turns.h"

#include <atomic>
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

// Keys are interned strings that live for the process, so the hook argument is the string itself.
struct KeyBox {
  IndexKey key;
};

KeyBox* box_for(IndexKey key) {
  static std::mutex mu;
  static auto* boxes = new std::vector<KeyBox*>();
  std::lock_guard<std::mutex> lock(mu);
  for (KeyBox* b : *boxes) {
    if (b->key == key) return b;
  }
  boxes->push_back(new KeyBox{key});
  return boxes->back();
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
  std::this_thread::sleep_for(WAKE);
  SPENT += Clock::now() - before;
  return 1;
}

int commit_hook(void*) {
  had_its_turn();
  return 0;  // never turns the commit into a rollback
}

void rollback_hook(void*) { had_its_turn(); }

}  // namespace

sql::SqlResult<void> wait_for_the_writer_on(sqlite3* db) {
  KeyBox* box = box_for(index_key(db));
  int rc = sqlite3_busy_handler(db, busy_handler, box);
  if (rc != SQLITE_OK) {
    return Err(sql::SqlError{rc, "setting the busy handler: " + std::string(sqlite3_errstr(rc))});
  }
  sqlite3_commit_hook(db, commit_hook, nullptr);
  sqlite3_rollback_hook(db, rollback_hook, nullptr);
  return {};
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

WriteWait::WriteWait(Duration budget) : previous_(std::exchange(WRITE_LOCK_BUDGET, budget)) {}
WriteWait::~WriteWait() { WRITE_LOCK_BUDGET = previous_; }

Stepping::Stepping() : previous_(std::exchange(STEPPING, true)) {}
Stepping::~Stepping() { STEPPING = previous_; }

void spent_waiting(Duration d) { SPENT += d; }
Duration time_spent_waiting() { return SPENT; }

size_t writers_asking(IndexKey key) {
  std::lock_guard<std::mutex> lock(asking_mu());
  size_t n = 0;
  for (const Asking& a : asking()) n += a.key == key;
  return n;
}

}  // namespace pelk::index
