/*
 * Pins down the exact wording of SnapshotError and the rules that choose its kind. A table checks
 * kind and sentence for the factories, and two further tests feed store errors and SQLite errors
 * through from_store and from_sql. The SQLite test provokes a real failed open, because the system
 * error number has to come from a live connection. A change of wording in text() must be matched
 * in the table here.
 */
#include "daemon/core/durability/snapshot/snapshot_error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include "testing/temp_dir.h"

namespace pelk::snapshot {
namespace {

using K = SnapshotError::Kind;

// Sentences are compared whole, so spacing and punctuation count too. The sizes in the two space
// cases lie one byte off a MiB boundary to show the rounding: (1 << 20) - 1 bytes free must read
// as 0 MB, not 1.
TEST(SnapshotError, EachCaseHasItsSentence) {
  // SQLITE_BUSY is 5, the number expected in the Db sentence below; the Index case wraps the same
  // error.
  const sql::SqlError locked{SQLITE_BUSY, "database is locked"};
  // Holds one input with its expected kind and sentence. Cases with an edge appear more than once:
  // no_snapshots with zero and with two other keys, none_usable with an empty and a filled list.
  struct Case {
    SnapshotError error;
    K kind;
    std::string text;
  } cases[] = {
      {SnapshotError::io(IoError::other("open /d: gone")), K::Io, "snapshot io: open /d: gone"},
      {SnapshotError::db(locked), K::Db, "snapshot index: database is locked (sqlite code 5)"},
      {SnapshotError::db({SQLITE_MISMATCH, "hash is not 32 bytes"}, false), K::Db, "snapshot index: hash is not 32 bytes"},
      {SnapshotError::index(index::IndexError(locked)), K::Index,
       "snapshot: " + index::IndexError(locked).display()},
      {SnapshotError::store("no object at k"), K::Store, "snapshot backend: no object at k"},
      {SnapshotError::busy(), K::Busy, "another index snapshot of this drive is already running"},
      {SnapshotError::foreign_lineage(9), K::ForeignLineage,
       "the backend's HEAD names index snapshots up to generation 9 that this index does not descend from, and a "
       "fresh index must not bury them; if this Mac lost its index, restore it with `pelkos-dev restore-index "
       "--from-backend`"},
      {SnapshotError::stale_fork(3, 5), K::StaleFork,
       "this index descends from snapshot generation 3, but another index publishing under this Mac's snapshots "
       "has since reached generation 5 (a copy of this drive root running elsewhere, or this index restored from "
       "an older generation); publishing would bury that history, so no snapshot is taken. To keep the newer "
       "history, move this drive root aside and `pelkos-dev restore-index --from-backend` into an empty one; to "
       "keep this index and supersede it, `pelkos-dev snapshot --fork`"},
      {SnapshotError::conflict("etag 4"), K::Conflict, "another writer published first, nothing was replaced: etag 4"},
      {SnapshotError::head_unreadable("bad"), K::HeadUnreadable,
       "the backend's snapshot HEAD is unreadable, refusing to overwrite it: bad"},
      {SnapshotError::diverged("gen 4"), K::Diverged, "the backend no longer holds this index's last snapshot: gen 4"},
      {SnapshotError::exhausted(), K::Exhausted, "snapshot generation numbers are exhausted"},
      {SnapshotError::cancelled("closing"), K::Cancelled, "snapshot copy cancelled, nothing uploaded: closing"},
      {SnapshotError::no_space((5u << 20) + 1, (12u << 20) - 1, 3u << 20), K::NoSpace,
       "snapshot not started: 5 MB free, 3 MB of it promised to writes in flight, where the copy and the floor "
       "need 11 MB"},
      {SnapshotError::space_fell((1u << 20) - 1, 2u << 20), K::SpaceFell,
       "snapshot copy cancelled, nothing uploaded: free space fell to 0 MB, under the 2 MB floor"},
      {SnapshotError::sqlite({SQLITE_IOERR_WRITE, "disk I/O error"}, ENOSPC), K::Sqlite,
       std::string("snapshot index: disk I/O error (sqlite code 778); the OS said: ") + std::strerror(ENOSPC)},
      {SnapshotError::corrupt("integrity"), K::Corrupt, "snapshot not published: integrity"},
      {SnapshotError::not_empty("/d/index.sqlite"), K::NotEmpty,
       "/d/index.sqlite exists: a restore installs only into an empty drive root, never over an index"},
      {SnapshotError::no_snapshots(0), K::NoSnapshots, "the backend holds no index snapshot for this key"},
      {SnapshotError::no_snapshots(2), K::NoSnapshots,
       "no index snapshot was written under this key, but 2 other key(s) have snapshots on this backend: this is "
       "probably not the drive's key"},
      {SnapshotError::none_usable({}), K::NoneUsable, "no index snapshot generation is usable; nothing was installed"},
      {SnapshotError::none_usable({{"g3", "gone"}, {"g2", "bad digest"}}), K::NoneUsable,
       "no index snapshot generation is usable; nothing was installed; g3: gone; g2: bad digest"},
  };
  for (const Case& c : cases) {
    // The expected sentence is streamed as the failure message, since a bare kind mismatch would
    // not say which row failed. EXPECT rather than ASSERT lets the remaining rows run.
    EXPECT_EQ(c.error.kind(), c.kind) << c.text;
    EXPECT_EQ(c.error.text(), c.text);
  }
}

// Covers three of the store's kinds: Conflict keeps its kind, while Missing and Failed both become
// Store. Only Missing gains the words "no object at", which shows that the text comes from
// StoreError::text().
TEST(SnapshotError, AStoreConflictStaysAConflict) {
  SnapshotError conflict = SnapshotError::from_store(StoreError::conflict("etag 4 is gone"));
  EXPECT_EQ(conflict.kind(), K::Conflict);
  EXPECT_EQ(conflict.text(), "another writer published first, nothing was replaced: etag 4 is gone");
  SnapshotError missing = SnapshotError::from_store(StoreError::missing("k"));
  EXPECT_EQ(missing.kind(), K::Store);
  EXPECT_EQ(missing.text(), "snapshot backend: no object at k");
  EXPECT_EQ(SnapshotError::from_store(StoreError::failed("reset")).text(), "snapshot backend: reset");
}

TEST(SnapshotError, AnIoFailureOfSqliteCarriesTheSystemsNumber) {
  testing::TempDir dir;
  sqlite3* db = nullptr;
  const std::string path = dir.join("missing/index.sqlite");
  // The parent folder does not exist, so the open fails in the operating system. SQLite normally
  // hands back a connection even then, which is what lets the error be read from it and why it
  // still has to be closed.
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // The low byte of a SQLite result is its primary code; masking accepts any extended form of
  // SQLITE_CANTOPEN.
  ASSERT_EQ(rc & 0xff, SQLITE_CANTOPEN);
  const sql::SqlError cant{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
  SnapshotError e = SnapshotError::from_sql(cant, db);
  EXPECT_EQ(e.kind(), K::Sqlite);
  // ENOENT is the system's answer to the missing folder, carried through sqlite3_system_errno.
  EXPECT_EQ(e.os_errno(), ENOENT);

  // The same code without a system error behind it, and another code with one, stay Db.
  EXPECT_EQ(SnapshotError::from_sql({SQLITE_BUSY, "database is locked"}, db).kind(), K::Db);
  // Closed only now because the SQLITE_BUSY check above needs a connection that still remembers a
  // system error.
  sqlite3_close(db);
  sqlite3* clean = nullptr;
  // A fresh in-memory database has had no failing system call, so its system error number is 0 and
  // even an I/O code must stay Db.
  ASSERT_EQ(sqlite3_open(":memory:", &clean), SQLITE_OK);
  EXPECT_EQ(SnapshotError::from_sql({SQLITE_IOERR_READ, "disk I/O error"}, clean).kind(), K::Db);
  sqlite3_close(clean);
  // Without a connection there is nothing to ask for a system number, so the null check in
  // from_sql has to come before the SQLite call.
  EXPECT_EQ(SnapshotError::from_sql({SQLITE_IOERR_READ, "disk I/O error"}, nullptr).kind(), K::Db);
}

}  // namespace
}  // namespace pelk::snapshot
