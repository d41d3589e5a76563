// SnapshotError: every failure of taking, confirming, scavenging, bookkeeping and restoring index
// snapshots, one case per sentence. Callers embed text() in their own line or reply.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "daemon/core/durability/snapshot/store_error.h"
#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "platform/io_error.h"

struct sqlite3;

namespace pelk::snapshot {

class SnapshotError {
 public:
  enum class Kind {
    Io,              // "snapshot io: {error}"
    Db,              // "snapshot index: {error}{ (sqlite code N)}"
    Index,           // "snapshot: {error}"
    Store,           // "snapshot backend: {text}"
    Busy,            // "another index snapshot of this drive is already running"
    ForeignLineage,  // newest
    StaleFork,       // local, head
    Conflict,        // "another writer published first, nothing was replaced: {text}"
    HeadUnreadable,  // "the backend's snapshot HEAD is unreadable, refusing to overwrite it: {text}"
    Diverged,        // "the backend no longer holds this index's last snapshot: {text}"
    Exhausted,       // "snapshot generation numbers are exhausted"
    Cancelled,       // "snapshot copy cancelled, nothing uploaded: {text}"
    NoSpace,         // free, need, reserved
    SpaceFell,       // free, floor
    Sqlite,          // a SQLite error and the system's error number
    Corrupt,         // "snapshot not published: {text}"
    NotEmpty,        // a path
    NoSnapshots,     // other_keys
    NoneUsable,      // (name, reason) pairs
  };

  static SnapshotError io(IoError e);
  // A SQLite failure reported by SQLite itself carries its extended code in the message.
  static SnapshotError db(sql::SqlError e, bool from_sqlite = true);
  static SnapshotError index(index::IndexError e);
  static SnapshotError store(std::string text);
  static SnapshotError busy();
  static SnapshotError foreign_lineage(uint64_t newest);
  static SnapshotError stale_fork(uint64_t local, uint64_t head);
  static SnapshotError conflict(std::string text);
  static SnapshotError head_unreadable(std::string text);
  static SnapshotError diverged(std::string text);
  static SnapshotError exhausted();
  static SnapshotError cancelled(std::string text);
  static SnapshotError no_space(uint64_t free, uint64_t need, uint64_t reserved);
  static SnapshotError space_fell(uint64_t free, uint64_t floor);
  static SnapshotError sqlite(sql::SqlError e, int os_errno);
  static SnapshotError corrupt(std::string text);
  static SnapshotError not_empty(std::string path);
  static SnapshotError no_snapshots(uint64_t other_keys);
  static SnapshotError none_usable(std::vector<std::pair<std::string, std::string>> rejected);

  // The store-error rule every caller uses: Conflict becomes Conflict with the store's text,
  // every other store error Store with its display text.
  static SnapshotError from_store(const StoreError& e);
  // The SQLite rule: a failure SQLite reported whose primary code is an I/O or cannot-open
  // failure, on a connection whose last system error number is not 0, is Sqlite with that number;
  // otherwise Db.
  static SnapshotError from_sql(const sql::SqlError& e, sqlite3* db);

  Kind kind() const { return kind_; }
  // The display form, exactly the sentence of the case; byte counts in MiB, rounded down.
  std::string text() const;

  // The wrapped error, for the failure classes.
  const std::optional<IoError>& io_error() const { return io_; }
  const std::optional<sql::SqlError>& sql_error() const { return sql_; }
  const std::optional<index::IndexError>& index_error() const { return index_; }
  int os_errno() const { return errno_; }
  // The numbers of the cases that carry them (newest, local/head, free/need/reserved, free/floor,
  // other_keys), in that order.
  const std::vector<uint64_t>& numbers() const { return numbers_; }
  const std::vector<std::pair<std::string, std::string>>& rejected() const { return rejected_; }
  const std::string& detail() const { return detail_; }  // the text or path a case carries

 private:
  Kind kind_ = Kind::Io;
  std::string detail_;
  std::vector<uint64_t> numbers_;
  std::optional<IoError> io_;
  std::optional<sql::SqlError> sql_;
  bool sql_from_sqlite_ = true;
  std::optional<index::IndexError> index_;
  int errno_ = 0;
  std::vector<std::pair<std::string, std::string>> rejected_;
};

template <class T>
using SnapshotResult = Result<T, SnapshotError>;

}  // namespace pelk::snapshot
