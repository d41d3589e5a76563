/*
 * Turns index file names into process-wide identities that compare by pointer, and reads the wall
 * clock in milliseconds unless a held value replaces it.
 */
#include "daemon/core/index/key.h"

#include <time.h>

#include <atomic>
#include <list>
#include <mutex>

namespace pelk::index {

IndexKey IndexKey::intern(std::string_view name) {
  static std::mutex mu;
  static auto* keys = new std::list<std::string>();  // never freed: keys outlive every handle
  std::lock_guard<std::mutex> lock(mu);
  for (const std::string& k : *keys) {
    if (k == name) return IndexKey(&k);
  }
  // A list never moves its elements, so pointers already handed out stay valid as names are added.
  keys->emplace_back(name);
  return IndexKey(&keys->back());
}

IndexKey index_key(sqlite3* db) {
  const char* f = db ? sqlite3_db_filename(db, "main") : nullptr;
  return IndexKey::intern(f ? std::string_view(f) : std::string_view());
}

IndexKey index_key(const sql::Conn& conn) { return index_key(conn.raw()); }

int64_t millis_of(int64_t seconds, int64_t nanos) {
  if (seconds < 0) return 0;
  // Nanoseconds are truncated, not rounded: 1 s and 1999999 ns give 1001.
  return seconds * 1000 + nanos / 1000000;
}

namespace {
std::atomic<int64_t> held_wall_clock{-1};
}  // namespace

void hold_wall_clock_at(int64_t millis) { held_wall_clock.store(millis < 0 ? -1 : millis); }

int64_t now_millis() {
  if (int64_t held = held_wall_clock.load(std::memory_order_relaxed); held >= 0) return held;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return millis_of(ts.tv_sec, ts.tv_nsec);
}

}  // namespace pelk::index
