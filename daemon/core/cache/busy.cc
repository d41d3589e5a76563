/*
 * Sorts cache errors by unwrapping them to a SQLite code or an errno, so that callers can tell a
 * passing hold from a real failure.
 */
#include "daemon/core/cache/busy.h"

#include <sqlite3.h>

#include <cerrno>

#include "daemon/core/index/error.h"
#include "platform/log.h"

namespace pelk::cache {

bool index_busy(const CacheError& e) {
  const auto* carried = e.as<CacheError::Index>();
  if (!carried || !carried->error.error) return false;
  const auto* db = carried->error.error->as<index::IndexError::Db>();
  if (!db) return false;
  // SQLite's extended codes share a primary code, so the variants of busy and locked match here
  // too.
  int primary = db->error.primary();
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

CacheError folder_held(const std::string& root) {
  return CacheError(IoError{EWOULDBLOCK, "the block folder's lock in " + root +
                                             " is held by a remover; the block is kept once it lets go"});
}

bool held_back(const CacheError& e) {
  if (index_busy(e)) return true;
  const auto* io = e.as<CacheError::Io>();
  // Pairs with the code folder_held puts in its error; changing either alone would stop such
  // admissions being held back.
  return io && io->error.code == EWOULDBLOCK;
}

void say_hold_once(bool& said) {
  if (said) return;
  // Never cleared here: the caller resets its flag before a later episode can be logged.
  said = true;
  log_line(
      "pelkos-core: cache: another connection holds the index's write lock (a big landing's install): reads are "
      "served without waiting for it, and the recency touches and block admissions they make are held back and "
      "applied once it lets go");
}

}  // namespace pelk::cache
