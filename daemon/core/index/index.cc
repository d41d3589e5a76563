#include "daemon/core/index/index.h"

#include "daemon/core/index/floor_probe.h"
#include "daemon/core/index/migrations.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/open_steps.h"
#include "daemon/core/index/owner_only.h"
#include "daemon/core/index/turns.h"

namespace pelk::index {

IndexCore& IndexCore::operator=(IndexCore&& o) noexcept {
  if (this != &o) {
    conn_ = sql::Conn();
    lifecycle_.reset();
    writer_.reset();
    writer_ = std::move(o.writer_);
    conn_ = std::move(o.conn_);
    owed_cursor_ = o.owed_cursor_;
    lifecycle_ = std::move(o.lifecycle_);
    o.writer_.reset();
    o.lifecycle_.reset();
  }
  return *this;
}

IndexCore::~IndexCore() {
  conn_ = sql::Conn();
  lifecycle_.reset();
  writer_.reset();
}

sql::SqlResult<sql::Conn> open_connection(const std::string& path) {
  return sql::Conn::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

IndexResult<Index> Index::from_conn(sql::Conn conn) {
  PELK_TRY(names::register_name_key(conn.raw()));
  // The busy handler is connection state, not a write: installed before the first read so that an
  // open racing another handle's checkpoint or WAL recovery waits its turn instead of failing.
  PELK_TRY(wait_for_the_writer_on(conn.raw()));
  PELK_ASSIGN(int64_t found, user_version(conn));
  PELK_ASSIGN(auto floor, schema_floor(conn));
  // Nothing has been written yet: no pragma set, no migration run.
  if (floor && *floor >= kRefusedFloor) return Err(IndexError::NewerSchema{found, *floor});
  PELK_TRY(conn.pragma("journal_mode", "WAL"));
  PELK_TRY(conn.pragma("synchronous", "NORMAL"));
  PELK_TRY(conn.pragma("foreign_keys", "ON"));
  // Every transaction the connection begins is BEGIN IMMEDIATE (sql::Conn::begin).
  PELK_TRY(conn.pragma("fullfsync", "ON"));
  // Reads of the database file go through a memory map rather than a copy per page: the upload
  // worker's dirty-order walk and the cache's recency queries seek thousands of pages a call, and
  // half their time went to copying pages the kernel already had. Writes still go through the log.
  PELK_TRY(conn.pragma("mmap_size", std::to_string(kMappedBytes)));
  for (const OpenStep& step : open_steps()) PELK_TRY(step.run(conn));
  return Index(std::move(conn));
}

IndexResult<Index> Index::open(const std::string& path) {
  PELK_ASSIGN(Flock lifecycle, lifecycle_lock(path, false));
  PELK_ASSIGN(WriterLock writer, writer_lock(path));
  // A newer build's index is refused before a read-write connection exists: closing one would
  // checkpoint and delete the log that build left.
  if (auto probed = probe_floor(path); probed && probed->floor && *probed->floor >= kRefusedFloor) {
    return Err(IndexError::NewerSchema{probed->user_version, *probed->floor});
  }
  keep_owner_only(path);
  PELK_ASSIGN(sql::Conn conn, open_connection(path));
  PELK_ASSIGN(Index index, from_conn(std::move(conn)));
  index.lifecycle_ = std::move(lifecycle);
  index.writer_ = std::move(writer);
  return index;
}

IndexResult<void> Index::checkpoint_passive() {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("PRAGMA wal_checkpoint(PASSIVE)"));
  PELK_TRY(s.run());
  return {};
}

IndexResult<void> Index::set_autocheckpoint(int32_t pages) {
  checkpoint_after(conn_.raw(), pages);
  return {};
}

}  // namespace pelk::index
