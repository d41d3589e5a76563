/*
 * Makes committed writes of an index durable by flushing its WAL, and settles what callers answer
 * or log when a step after a commit fails. A flush goes through one SharedFlush per WAL path, kept
 * in a process-wide map. When it fails, committed_unflushed turns the error into an unknown
 * outcome and logs once per index key. The two restore functions put connection settings back and
 * only log a failure, because the work they follow is already done. The map and the set of warned
 * indexes each have their own mutex.
 */
#include "daemon/core/index/durability.h"

#include <fcntl.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "daemon/core/cache/flush.h"
#include "daemon/core/index/key.h"
#include "daemon/core/index/shared_flush.h"
#include "platform/fault_point.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::index {

namespace {

sql::SqlResult<void> flush_file(const std::string& wal) {
  auto fd = platform::open_file(wal, O_RDONLY | O_CLOEXEC);
  if (!fd) return Err(sql::SqlError{SQLITE_IOERR_FSYNC, "flushing " + wal + ": " + fd.error().text});
  auto flushed = cache::flush_to_platter(fd->get(), wal);
  if (!flushed) return Err(sql::SqlError{SQLITE_IOERR_FSYNC, "flushing " + wal + ": " + flushed.error().text});
  PELK_FAULT_POINT("index.wal_flushed");
  return {};
}

// The returned reference outlives the lock: entries are never erased, and each SharedFlush sits
// behind its own pointer, so adding another path does not move it. The map is allocated once and
// not destroyed at exit, so threads still flushing then keep a valid object.
SharedFlush& shared_flush_of(const std::string& wal) {
  static std::mutex mu;
  static auto* flushes = new std::map<std::string, std::unique_ptr<SharedFlush>>();
  std::lock_guard hold(mu);
  std::unique_ptr<SharedFlush>& f = (*flushes)[wal];
  if (!f) f = std::make_unique<SharedFlush>();
  return *f;
}

}  // namespace

sql::SqlResult<void> flush_wal_of(const sql::Conn& conn) {
  std::string main = conn.filename();
  if (main.empty()) return {};
  // SQLite names the log after the database file: "/d/index.db" has "/d/index.db-wal".
  std::string wal = main + "-wal";
  // The map's mutex is already released here, so a slow flush of one index does not hold up
  // another index looking up its own.
  return shared_flush_of(wal).run([&] { return flush_file(wal); });
}

IndexError committed_unflushed(const sql::Conn& conn, const char* what, const IndexError& flush_error,
                               uint64_t newly) {
  static std::mutex mu;
  static auto* said = new std::set<IndexKey>();
  IndexKey key = index_key(conn);
  std::string why = flush_error.display();
  bool first;
  {
    std::lock_guard<std::mutex> lock(mu);
    // insert reports true only for the first caller with this key. The lock covers just this step,
    // so the log line is written without holding it.
    first = said->insert(key).second;
  }
  if (first) {
    log_line("pelkos-core: " + key.name() + ": " + what +
             " committed and is visible, but flushing the index's WAL failed (" + why +
             "); it and later writes may not survive a power cut, and each is answered as of unknown outcome. "
             "Said once for this index.");
  }
  return IndexError::OpUnknown{what, why, newly};
}

void restore_synchronous(sql::Conn& conn, const char* what) {
  auto r = conn.pragma("synchronous", "NORMAL");
  if (!r) {
    log_line(std::string("pelkos-core: ") + what + " committed, but restoring synchronous=NORMAL failed: " +
             IndexError(r.error()).display() + ". The write is safe; this index stays at FULL until it is reopened.");
  }
}

void restore_cache_size(sql::Conn& conn, std::optional<int64_t> previous, const char* what) {
  if (!previous) return;
  auto r = conn.pragma("cache_size", std::to_string(*previous));
  if (!r) {
    log_line(std::string("pelkos-core: ") + what + ": restoring this index connection's page cache to " +
             std::to_string(*previous) + " failed: " + IndexError(r.error()).display() + ". It keeps up to " +
             std::to_string(128) + " MB until it is reopened.");
  }
}

}  // namespace pelk::index
