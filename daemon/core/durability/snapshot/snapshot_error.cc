/*
 * Builds SnapshotError values and turns them into the sentences callers show. A factory sets the
 * kind and the fields that kind carries, and text() later picks the sentence by kind and reads
 * those same fields. numbers_ is positional, so the order in which a factory fills it, the indexes
 * text() uses and the order callers of numbers() expect have to change together. from_store and
 * from_sql sit in front of the factories and choose the case for a store failure or a SQLite
 * failure.
 */
#include "daemon/core/durability/snapshot/snapshot_error.h"

#include <sqlite3.h>

#include <cstring>

namespace pelk::snapshot {

namespace {

// Shifting by 20 divides by 1048576 and drops the remainder: one byte under 12 MiB prints as 11,
// and anything below 1 MiB prints as 0.
std::string mib(uint64_t bytes) { return std::to_string(bytes >> 20); }

}  // namespace

// Each factory fills only the fields its case carries; text() reads them back.
SnapshotError SnapshotError::io(IoError error) {
  SnapshotError e;
  e.kind_ = Kind::Io;
  e.io_ = std::move(error);
  return e;
}

// With from_sqlite false, text() leaves the code out of the sentence, for errors that use a SQLite
// code without SQLite having reported them; sql_error() still returns the code.
SnapshotError SnapshotError::db(sql::SqlError error, bool from_sqlite) {
  SnapshotError e;
  e.kind_ = Kind::Db;
  e.sql_ = std::move(error);
  e.sql_from_sqlite_ = from_sqlite;
  return e;
}

SnapshotError SnapshotError::index(index::IndexError error) {
  SnapshotError e;
  e.kind_ = Kind::Index;
  e.index_ = std::move(error);
  return e;
}

SnapshotError SnapshotError::store(std::string text) {
  SnapshotError e;
  e.kind_ = Kind::Store;
  e.detail_ = std::move(text);
  return e;
}

SnapshotError SnapshotError::busy() {
  SnapshotError e;
  e.kind_ = Kind::Busy;
  return e;
}

SnapshotError SnapshotError::foreign_lineage(uint64_t newest) {
  SnapshotError e;
  e.kind_ = Kind::ForeignLineage;
  e.numbers_ = {newest};
  return e;
}

// The local generation goes first: stale_fork(3, 5) reads as an index descending from 3 while the
// backend has reached 5.
SnapshotError SnapshotError::stale_fork(uint64_t local, uint64_t head) {
  SnapshotError e;
  e.kind_ = Kind::StaleFork;
  e.numbers_ = {local, head};
  return e;
}

SnapshotError SnapshotError::conflict(std::string text) {
  SnapshotError e;
  e.kind_ = Kind::Conflict;
  e.detail_ = std::move(text);
  return e;
}

SnapshotError SnapshotError::head_unreadable(std::string text) {
  SnapshotError e;
  e.kind_ = Kind::HeadUnreadable;
  e.detail_ = std::move(text);
  return e;
}

SnapshotError SnapshotError::diverged(std::string text) {
  SnapshotError e;
  e.kind_ = Kind::Diverged;
  e.detail_ = std::move(text);
  return e;
}

SnapshotError SnapshotError::exhausted() {
  SnapshotError e;
  e.kind_ = Kind::Exhausted;
  return e;
}

SnapshotError SnapshotError::cancelled(std::string text) {
  SnapshotError e;
  e.kind_ = Kind::Cancelled;
  e.detail_ = std::move(text);
  return e;
}

// Stored as free, need, reserved, although the sentence names reserved before need; text()
// therefore reads indexes 0, 2, 1.
SnapshotError SnapshotError::no_space(uint64_t free, uint64_t need, uint64_t reserved) {
  SnapshotError e;
  e.kind_ = Kind::NoSpace;
  e.numbers_ = {free, need, reserved};
  return e;
}

SnapshotError SnapshotError::space_fell(uint64_t free, uint64_t floor) {
  SnapshotError e;
  e.kind_ = Kind::SpaceFell;
  e.numbers_ = {free, floor};
  return e;
}

// Unlike db(), this case also keeps the system's error number, which text() hands to strerror.
SnapshotError SnapshotError::sqlite(sql::SqlError error, int os_errno) {
  SnapshotError e;
  e.kind_ = Kind::Sqlite;
  e.sql_ = std::move(error);
  e.errno_ = os_errno;
  return e;
}

SnapshotError SnapshotError::corrupt(std::string text) {
  SnapshotError e;
  e.kind_ = Kind::Corrupt;
  e.detail_ = std::move(text);
  return e;
}

SnapshotError SnapshotError::not_empty(std::string path) {
  SnapshotError e;
  e.kind_ = Kind::NotEmpty;
  e.detail_ = std::move(path);
  return e;
}

SnapshotError SnapshotError::no_snapshots(uint64_t other_keys) {
  SnapshotError e;
  e.kind_ = Kind::NoSnapshots;
  e.numbers_ = {other_keys};
  return e;
}

SnapshotError SnapshotError::none_usable(std::vector<std::pair<std::string, std::string>> rejected) {
  SnapshotError e;
  e.kind_ = Kind::NoneUsable;
  e.rejected_ = std::move(rejected);
  return e;
}

// Conflict keeps its own kind so that callers can tell a lost race from a broken store. Taking
// message instead of text() loses nothing there, because StoreError::text() adds words only for
// Missing.
SnapshotError SnapshotError::from_store(const StoreError& e) {
  if (e.kind == StoreError::Kind::Conflict) return conflict(e.message);
  return store(e.text());
}

SnapshotError SnapshotError::from_sql(const sql::SqlError& e, sqlite3* db) {
  const int primary = e.primary();
  // SQLite keeps the system error number of the connection's most recent I/O or open failure, so
  // it is asked for only when e is such a failure; for a SQLITE_BUSY it could be left over from
  // something earlier. Call this before db is used again or closed, since later work can replace
  // the number.
  if ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && db != nullptr) {
    if (const int os = sqlite3_system_errno(db); os != 0) return sqlite(e, os);
  }
  // A null connection, another primary code or a system number of 0 ends here, and the sentence
  // then carries the SQLite code alone.
  return SnapshotError::db(e);
}

// Relies on kind_ and its fields having been set together by a factory: the optionals are
// dereferenced and numbers_ is indexed without a check. A new kind needs its factory and its case
// here to agree.
std::string SnapshotError::text() const {
  // Shared by Db and Sqlite, the two kinds whose factories fill sql_. The number printed is the
  // code as stored, extended bits included: SQLITE_IOERR_WRITE is 10 + 3 * 256, so it shows as
  // 778.
  auto sql_text = [this] {
    std::string t = "snapshot index: " + sql_->message;
    if (sql_from_sqlite_ || kind_ == Kind::Sqlite) t += " (sqlite code " + std::to_string(sql_->code) + ")";
    return t;
  };
  switch (kind_) {
    case Kind::Io:
      return "snapshot io: " + io_->text;
    case Kind::Db:
      return sql_text();
    case Kind::Index:
      return "snapshot: " + index_->display();
    case Kind::Store:
      return "snapshot backend: " + detail_;
    case Kind::Busy:
      return "another index snapshot of this drive is already running";
    case Kind::ForeignLineage:
      return "the backend's HEAD names index snapshots up to generation " + std::to_string(numbers_[0]) +
             " that this index does not descend from, and a fresh index must not bury them; if this Mac "
             "lost its index, restore it with `pelkos-dev restore-index --from-backend`";
    case Kind::StaleFork:
      return "this index descends from snapshot generation " + std::to_string(numbers_[0]) +
             ", but another index publishing under this Mac's snapshots has since reached generation " +
             std::to_string(numbers_[1]) +
             " (a copy of this drive root running elsewhere, or this index restored from an older "
             "generation); publishing would bury that history, so no snapshot is taken. To keep the newer "
             "history, move this drive root aside and `pelkos-dev restore-index --from-backend` into an "
             "empty one; to keep this index and supersede it, `pelkos-dev snapshot --fork`";
    case Kind::Conflict:
      return "another writer published first, nothing was replaced: " + detail_;
    case Kind::HeadUnreadable:
      return "the backend's snapshot HEAD is unreadable, refusing to overwrite it: " + detail_;
    case Kind::Diverged:
      return "the backend no longer holds this index's last snapshot: " + detail_;
    case Kind::Exhausted:
      return "snapshot generation numbers are exhausted";
    case Kind::Cancelled:
      return "snapshot copy cancelled, nothing uploaded: " + detail_;
    // With 5 MiB and one byte free, 3 MiB reserved and a need one byte short of 12 MiB, this says
    // 5 MB free, 3 MB promised and 11 MB needed.
    case Kind::NoSpace:
      return "snapshot not started: " + mib(numbers_[0]) + " MB free, " + mib(numbers_[2]) +
             " MB of it promised to writes in flight, where the copy and the floor need " + mib(numbers_[1]) +
             " MB";
    case Kind::SpaceFell:
      return "snapshot copy cancelled, nothing uploaded: free space fell to " + mib(numbers_[0]) +
             " MB, under the " + mib(numbers_[1]) + " MB floor";
    case Kind::Sqlite:
      return sql_text() + "; the OS said: " + std::strerror(errno_);
    case Kind::Corrupt:
      return "snapshot not published: " + detail_;
    case Kind::NotEmpty:
      return detail_ + " exists: a restore installs only into an empty drive root, never over an index";
    case Kind::NoSnapshots:
      // Zero other keys means an empty backend as far as snapshots go; any other count points to a
      // wrong key, so the two get different advice.
      if (numbers_[0] == 0) return "the backend holds no index snapshot for this key";
      return "no index snapshot was written under this key, but " + std::to_string(numbers_[0]) +
             " other key(s) have snapshots on this backend: this is probably not the drive's key";
    case Kind::NoneUsable: {
      std::string t = "no index snapshot generation is usable; nothing was installed";
      // Rejected generations appear in the order given, each as "; name: reason". An empty list
      // leaves just the opening sentence.
      for (const auto& [name, reason] : rejected_) t += "; " + name + ": " + reason;
      return t;
    }
  }
  // Each enumerator returns inside the switch. Leaving out a default label lets a compiler warn
  // when a new Kind has no case.
  return {};
}

}  // namespace pelk::snapshot
