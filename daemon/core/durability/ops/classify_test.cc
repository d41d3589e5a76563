/*
 * Checks the class that each sorting rule of FailureClass gives, using tables of labelled cases. A
 * table function returns rows that pair a closure with the class it must yield, where the closure
 * calls one rule on an error it builds or has captured. Nothing is classified while the tables are
 * built; the one test at the end gathers them, runs every closure and compares the results. The
 * tables share the sqlite() helper and no mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <any>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/durability/ops/failure_class.h"
#include "daemon/core/durability/ops/wrapped_error.h"
#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store_error.h"
#include "daemon/core/durability/upload/upload_error.h"
#include "daemon/core/index/error.h"
#include "platform/io_error.h"

namespace pelk::ops {
namespace {

using cache::CacheError;
using index::IndexError;
using snapshot::StoreError;
using F = FailureClass;

// One error and the class it must get: `what` names the row in a failure.
struct Row {
  // Streamed into the failure message. All rows pass through a single EXPECT_EQ, so the source
  // position gtest prints cannot tell which row broke.
  std::string what;
  // Takes no argument, so rules with different parameter types fit one table. It runs after the
  // function that made the row has returned, so it must own what it uses and never capture by
  // reference.
  std::function<FailureClass()> classify;
  // FailureClass has no default constructor, so a row that leaves out its expected class does not
  // compile.
  FailureClass want;
};

// The text says "full" whatever the code is. The SQLITE_BUSY and SQLITE_CORRUPT rows built from it
// still want Metadata, which shows that the code decides and not the wording.
IndexError sqlite(int code) { return IndexError(sql::SqlError{code, "database or disk is full"}); }

// EDQUOT has a different number on each platform, so its rows spell out 122 and 69 instead of the
// macro. Both must be Quota wherever the test is built.
std::vector<Row> io_rows() {
  // of_io and of_io_kind can differ for the same number: ENOSPC is Disk through of_io and
  // Unclassified through of_io_kind. The text of an I/O error is not consulted either, as
  // "permission denied" without a number stays Unclassified while EACCES is Disk.
  return {
      {"io EDQUOT (Linux)", [] { return F::of_io(IoError::from_errno("write", 122)); }, F::Quota},
      {"io EDQUOT (macOS)", [] { return F::of_io(IoError::from_errno("write", 69)); }, F::Quota},
      {"io ENOSPC", [] { return F::of_io(IoError::from_errno("write", ENOSPC)); }, F::Disk},
      {"io EROFS", [] { return F::of_io(IoError::from_errno("write", EROFS)); }, F::Disk},
      {"io EPERM", [] { return F::of_io(IoError::from_errno("open", EPERM)); }, F::Disk},
      {"io EACCES", [] { return F::of_io(IoError::from_errno("open", EACCES)); }, F::Disk},
      {"io ECONNRESET", [] { return F::of_io(IoError::from_errno("read", ECONNRESET)); }, F::Transport},
      {"io ECONNREFUSED", [] { return F::of_io(IoError::from_errno("connect", ECONNREFUSED)); }, F::Transport},
      {"io ECONNABORTED", [] { return F::of_io(IoError::from_errno("read", ECONNABORTED)); }, F::Transport},
      {"io ENOTCONN", [] { return F::of_io(IoError::from_errno("send", ENOTCONN)); }, F::Transport},
      {"io EPIPE", [] { return F::of_io(IoError::from_errno("send", EPIPE)); }, F::Transport},
      {"io ETIMEDOUT", [] { return F::of_io(IoError::from_errno("read", ETIMEDOUT)); }, F::Transport},
      {"io ENOENT", [] { return F::of_io(IoError::from_errno("open", ENOENT)); }, F::Unclassified},
      {"io without a number", [] { return F::of_io(IoError::other("permission denied")); }, F::Unclassified},
      {"kind permission denied, no number", [] { return F::of_io_kind(EACCES); }, F::Disk},
      {"kind broken pipe, no number", [] { return F::of_io_kind(EPIPE); }, F::Transport},
      {"kind not found, no number", [] { return F::of_io_kind(ENOENT); }, F::Unclassified},
      // The quota and full-disk numbers are numbers, not kinds.
      {"kind ENOSPC, no number", [] { return F::of_io_kind(ENOSPC); }, F::Unclassified},
  };
}

// Tries the SQLite rule directly and then through an index error that wraps the same codes, so the
// two paths must agree: SQLITE_FULL is Disk and SQLITE_BUSY is Metadata on both.
std::vector<Row> sql_and_index_rows() {
  using E = IndexError;
  // Captures the error by value because the parameter is gone when the closure runs. The case
  // structs passed below convert to IndexError at this call.
  auto idx = [](std::string what, IndexError e, FailureClass want) {
    return Row{std::move(what), [e] { return F::of_index(e); }, want};
  };
  // An extended SQLite code keeps the primary code in its low byte. SQLITE_FULL | (1 << 8) is 13 +
  // 256 = 269, and 269 & 0xFF is 13 again, so that row must be Disk; a comparison with the whole
  // code would miss it.
  return {
      {"sqlite SQLITE_FULL", [] { return F::of_sql(sql::SqlError{SQLITE_FULL, "full"}); }, F::Disk},
      {"sqlite SQLITE_BUSY", [] { return F::of_sql(sql::SqlError{SQLITE_BUSY, "busy"}); }, F::Metadata},
      idx("index Db SQLITE_FULL", sqlite(SQLITE_FULL), F::Disk),
      idx("index Db extended SQLITE_FULL", sqlite(SQLITE_FULL | (1 << 8)), F::Disk),
      idx("index Db SQLITE_BUSY", sqlite(SQLITE_BUSY), F::Metadata),
      idx("index Db SQLITE_CORRUPT", sqlite(SQLITE_CORRUPT), F::Metadata),
      idx("index NewerSchema", E::NewerSchema{9, 8}, F::Metadata),
      idx("index BadMap", E::BadMap{"/a", "gap"}, F::Metadata),
      idx("index NoBlock", E::NoBlock{4, 2}, F::Metadata),
      idx("index BadLocation", E::BadLocation{"k", 1, 2}, F::Metadata),
      idx("index InstallUnknown", E::InstallUnknown{3, "why"}, F::Metadata),
      idx("index OpUnknown", E::OpUnknown{"what", "why", 1}, F::Metadata),
      idx("index DirtyMap", E::DirtyMap{"/a", 2}, F::AppCompat),
      idx("index LenChanged", E::LenChanged{1, 0, 5, 6}, F::AppCompat),
      idx("index PayloadLive", E::PayloadLive{"k", 3}, F::AppCompat),
      idx("index InUse", E::InUse{"/i", "held"}, F::AppCompat),
      idx("index SnapshotHold", E::SnapshotHold{"held"}, F::AppCompat),
      idx("index BadPath", E::BadPath{"a/b", "bad"}, F::AppCompat),
      idx("index NotADirectory", E::NotADirectory{"/f"}, F::AppCompat),
      idx("index IsADirectory", E::IsADirectory{"/d"}, F::AppCompat),
      idx("index NotEmpty", E::NotEmpty{"/d"}, F::AppCompat),
      idx("index Stale", E::Stale{7, "moved"}, F::AppCompat),
      idx("index Conflicted", E::Conflicted{"pid", 3}, F::AppCompat),
      idx("index NotPending", E::NotPending{"pid"}, F::AppCompat),
      idx("index ExpectedMoved", E::ExpectedMoved{"pid", 1, 2}, F::AppCompat),
  };
}

// Covers errors that travel inside a cache error, where the class must be that of the inner error:
// EDQUOT stays Quota, ENOENT stays Unclassified and a Stale index error stays AppCompat.
std::vector<Row> cache_and_store_rows() {
  using C = CacheError;
  // This local does not hide the namespace of the same name: a name before :: is looked up only
  // among namespaces and types, so cache::carry_index below still resolves.
  auto cache = [](std::string what, CacheError e, FailureClass want) {
    return Row{std::move(what), [e] { return F::of_cache(e); }, want};
  };
  // Sorts a bare store error. The same failed("reset") wrapped in a snapshot error gets another
  // class, ObjectStore instead of Transport, so the two tables cannot share expectations.
  auto store = [](std::string what, StoreError e, FailureClass want) {
    return Row{std::move(what), [e] { return F::of_store(e); }, want};
  };
  // The rows with a nullptr hold no index error to sort, so the class must come from what is
  // stored beside it: Disk for "full" with true, Metadata for "busy" with false.
  return {
      cache("cache Io EDQUOT", C(IoError::from_errno("write", 122)), F::Quota),
      cache("cache Io ENOENT", C(IoError::from_errno("open", ENOENT)), F::Unclassified),
      cache("cache Index SQLITE_FULL", cache::carry_index(sqlite(SQLITE_FULL)), F::Disk),
      cache("cache Index Stale", cache::carry_index(IndexError::Stale{1, "gone"}), F::AppCompat),
      cache("cache Index, text only, full", C(C::Index{cache::CarriedIndexError{nullptr, "full", true}}), F::Disk),
      cache("cache Index, text only", C(C::Index{cache::CarriedIndexError{nullptr, "busy", false}}), F::Metadata),
      cache("cache NoBlock", C(C::NoBlock{1, 0}), F::Metadata),
      cache("cache EmptyIndex", C(C::EmptyIndex{4}), F::Metadata),
      cache("cache Names", C(C::Names{"why"}), F::Metadata),
      cache("cache Corrupt", C(C::Corrupt{{}, 9}), F::ObjectStore),
      cache("cache Backend", C(C::Backend{"k", "down"}), F::ObjectStore),
      cache("cache Full", C(C::Full{10, 5, 5}), F::Quota),
      cache("cache DiskFull", C(C::DiskFull{10, 1, 0, 0, true}), F::Disk),
      store("store Missing", StoreError::missing("k"), F::ObjectStore),
      store("store Content", StoreError::content("too large"), F::Disk),
      store("store Conflict", StoreError::conflict("etag"), F::Metadata),
      store("store Failed", StoreError::failed("reset"), F::Transport),
  };
}

// The message text is input to this rule, so rewording a snapshot error can change its class. Rows
// that pass {} wrap nothing and must be sorted by the text alone; the others also hand over the
// error behind the message.
std::vector<Row> snapshot_rows() {
  // The message is both the row's label and the rule's input. The rule takes a string_view, so the
  // closure keeps its own copy of the string for the view to point into.
  auto snap = [](std::string message, FailureClass want) {
    return Row{message, [message] { return F::of_snapshot(message, {}); }, want};
  };
  // The wording of strerror depends on the platform's C library, so the expected suffix is built
  // at run time. Joining it to a std::string copies it at once, before the next strerror call can
  // overwrite the buffer.
  const std::string os_full = std::string("; the OS said: ") + std::strerror(ENOSPC);
  // The counterpart to the suffix above: the same form with another system error. EACCES alone
  // would be Disk through of_io, but after a SQLite failure it must leave the class at Metadata.
  const std::string os_denied = std::string("; the OS said: ") + std::strerror(EACCES);
  // Code 4874 has the low byte 10, not the 13 of SQLITE_FULL, so it is Metadata until the
  // full-disk suffix turns it into Disk. The two "copy cancelled" messages start alike and part at
  // their tails: a closing drive is Quota, fallen free space is Disk. Where a closure joins a
  // prefix and an error's text, the temporary string lives until the call has returned, which is
  // enough because a FailureClass holds no view.
  return {
      {"snapshot io EDQUOT",
       [] { IoError e = IoError::from_errno("write", 122); return F::of_snapshot("snapshot io: " + e.text, e); },
       F::Quota},
      {"snapshot io, nothing wrapped", [] { return F::of_snapshot("snapshot io: write: x", {}); }, F::Unclassified},
      snap("snapshot index: database or disk is full (sqlite code 13)", F::Disk),
      snap("snapshot index: database is locked (sqlite code 5)", F::Metadata),
      snap("snapshot index: disk I/O error (sqlite code 4874)", F::Metadata),
      {"snapshot index, wrapped SQLITE_FULL",
       [] { sql::SqlError e{SQLITE_FULL, "full"}; return F::of_snapshot("snapshot index: full", e); }, F::Disk},
      snap("snapshot index: not reported by the engine", F::Metadata),
      snap("snapshot index: disk I/O error (sqlite code 4874)" + os_full, F::Disk),
      snap("snapshot index: disk I/O error (sqlite code 4874)" + os_denied, F::Metadata),
      {"snapshot index, wrapped ENOSPC",
       [] { return F::of_snapshot("snapshot index: e; the OS said: x", IoError::from_errno("w", ENOSPC)); }, F::Disk},
      {"snapshot index error BadMap",
       [] { IndexError e = IndexError::BadMap{"/a", "gap"}; return F::of_snapshot("snapshot: " + e.display(), e); },
       F::Metadata},
      {"snapshot index error InUse",
       [] { IndexError e = IndexError::InUse{"/i", "held"}; return F::of_snapshot("snapshot: " + e.display(), e); },
       F::AppCompat},
      snap("snapshot backend: no object at d/snapshots/HEAD", F::ObjectStore),
      snap("another index snapshot of this drive is already running", F::AppCompat),
      snap("the backend's HEAD names index snapshots up to generation 9 that this index does not descend from",
           F::Metadata),
      snap("this index descends from snapshot generation 3, but another index has since reached generation 5",
           F::Metadata),
      snap("another writer published first, nothing was replaced: etag", F::Metadata),
      snap("the backend's snapshot HEAD is unreadable, refusing to overwrite it: bad tag", F::Metadata),
      snap("the backend no longer holds this index's last snapshot: gen 4", F::ObjectStore),
      snap("snapshot generation numbers are exhausted", F::Quota),
      snap("snapshot copy cancelled, nothing uploaded: the drive is closing", F::Quota),
      snap("snapshot copy cancelled, nothing uploaded: free space fell to 10 MB, under the 20 MB floor", F::Disk),
      snap("snapshot not started: 10 MB free, 2 MB of it promised to writes in flight, where the copy and the "
           "floor need 30 MB",
           F::Disk),
      snap("snapshot not published: the copy is not a database", F::Metadata),
      snap("/d/index.sqlite exists: a restore installs only into an empty drive root, never over an index",
           F::AppCompat),
      snap("the backend holds no index snapshot for this key", F::Metadata),
      snap("no index snapshot was written under this key, but 2 other key(s) have snapshots on this backend: "
           "this is probably not the drive's key",
           F::Metadata),
      snap("no index snapshot generation is usable; nothing was installed; b1: torn", F::Metadata),
      snap("snapshot taken", F::Unclassified),
  };
}

// The same rule reached from the error value, with what it wraps.
std::vector<Row> snapshot_error_rows() {
  using snapshot::SnapshotError;
  // Calls the overload that takes the error itself, so these rows also cover how the text and the
  // wrapped error are drawn from it, a step the message rows above bypass.
  auto err = [](std::string what, SnapshotError e, FailureClass want) {
    return Row{std::move(what), [e] { return F::of_snapshot(e); }, want};
  };
  // The two Sqlite rows share one SQLite code and differ only in the system error: ENOSPC gives
  // Disk, EACCES gives Metadata. Of the two store errors, the conflict keeps the Metadata it has
  // under of_store, while the failure becomes ObjectStore.
  return {
      err("SnapshotError Io EDQUOT", SnapshotError::io(IoError::from_errno("write", 122)), F::Quota),
      err("SnapshotError Db SQLITE_FULL", SnapshotError::db({SQLITE_FULL, "full"}), F::Disk),
      err("SnapshotError Db not from the engine", SnapshotError::db({SQLITE_MISMATCH, "short"}, false), F::Metadata),
      err("SnapshotError Index InUse", SnapshotError::index(IndexError::InUse{"/i", "held"}), F::AppCompat),
      err("SnapshotError Sqlite ENOSPC", SnapshotError::sqlite({SQLITE_IOERR_WRITE, "disk I/O error"}, ENOSPC),
          F::Disk),
      err("SnapshotError Sqlite EACCES", SnapshotError::sqlite({SQLITE_IOERR_WRITE, "disk I/O error"}, EACCES),
          F::Metadata),
      err("SnapshotError Store", SnapshotError::from_store(StoreError::failed("reset")), F::ObjectStore),
      err("SnapshotError Conflict", SnapshotError::from_store(StoreError::conflict("etag")), F::Metadata),
      err("SnapshotError SpaceFell", SnapshotError::space_fell(1, 2), F::Disk),
      err("SnapshotError Cancelled", SnapshotError::cancelled("closing"), F::Quota),
      err("SnapshotError NotEmpty", SnapshotError::not_empty("/d/index.sqlite"), F::AppCompat),
  };
}

// Close to the snapshot table but not interchangeable with it. A wrapped SQLITE_FULL is Metadata
// after "manifest index: " and Disk after "snapshot index: ", and a failed store call stays
// Transport here.
std::vector<Row> manifest_rows() {
  // Passes no wrapped error, so these rows are decided by the message alone.
  auto man = [](std::string message, FailureClass want) {
    return Row{message, [message] { return F::of_manifest(message, {}); }, want};
  };
  // After "manifest: " the class comes from the wrapped index error: Stale gives AppCompat, while
  // "manifest: index: busy" with nothing wrapped is Unclassified even though the text names the
  // index.
  return {
      {"manifest io ENOSPC",
       [] { IoError e = IoError::from_errno("seal", ENOSPC); return F::of_manifest("manifest io: " + e.text, e); },
       F::Disk},
      {"manifest index SQLITE_FULL",
       [] { sql::SqlError e{SQLITE_FULL, "full"}; return F::of_manifest("manifest index: full", e); }, F::Metadata},
      {"manifest index error Stale",
       [] { IndexError e = IndexError::Stale{2, "gone"}; return F::of_manifest("manifest: " + e.display(), e); },
       F::AppCompat},
      {"manifest index error, nothing wrapped", [] { return F::of_manifest("manifest: index: busy", {}); },
       F::Unclassified},
      {"manifest backend Missing",
       [] { StoreError e = StoreError::missing("m/x"); return F::of_manifest("manifest backend: " + e.text(), e); },
       F::ObjectStore},
      {"manifest backend Failed",
       [] { StoreError e = StoreError::failed("reset"); return F::of_manifest("manifest backend: reset", e); },
       F::Transport},
      man("the backend holds no file manifest for this key", F::Metadata),
      man("no file manifest was written under this key, but 1 other key(s) have manifests on this backend: this "
          "is probably not the drive's key",
          F::Metadata),
      man("/d/index.sqlite exists: a rebuild installs only into an empty drive root, never over an index",
          F::AppCompat),
      man("index not rebuilt: a folder loop", F::Metadata),
      man("not publishable yet: block 3 has no location", F::AppCompat),
      man("manifest published", F::Unclassified),
  };
}

// Io and Index cases must come out as their inner error would by itself, so SQLITE_FULL is Disk at
// this depth too.
std::vector<Row> upload_rows() {
  using U = upload::UploadError;
  // Takes the whole UploadError by value; the case structs below convert to it at the call, and
  // the closure keeps the copy.
  auto up = [](std::string what, U e, FailureClass want) {
    return Row{std::move(what), [e] { return F::of_upload(e); }, want};
  };
  // Unreadable carries a bare errno value that is sorted as a kind, so its rows match those of
  // of_io_kind: EACCES is Disk and ENOENT is Unclassified.
  return {
      up("upload Io ENOSPC", U::Io{IoError::from_errno("write", ENOSPC)}, F::Disk),
      up("upload Io ENOENT", U::Io{IoError::from_errno("open", ENOENT)}, F::Unclassified),
      up("upload Index SQLITE_FULL", U::Index{sqlite(SQLITE_FULL)}, F::Disk),
      up("upload Index Stale", U::Index{IndexError::Stale{1, "gone"}}, F::AppCompat),
      up("upload Sink", U::Sink{"r2 put: 503"}, F::ObjectStore),
      up("upload Unreadable, not connected", U::Unreadable{ENOTCONN, {}}, F::Transport),
      up("upload Unreadable, permission denied", U::Unreadable{EACCES, {}}, F::Disk),
      up("upload Unreadable, not found", U::Unreadable{ENOENT, {}}, F::Unclassified),
      // Local corruption is this Mac's disk, never the object store.
      up("upload Mismatch", U::Mismatch{}, F::Disk),
  };
}

// Checks the run-time dispatch only: one or two errors of each recognised type show that the
// matching rule is reached, and the other tables cover the rules themselves.
std::vector<Row> dispatch_rows() {
  // An std::any remembers the exact type put into it. The rows therefore spell out the outer type,
  // as in UploadError(UploadError::Sink{...}); a bare Sink would be held as a Sink and come out
  // Unclassified.
  auto of = [](std::string what, std::any e, FailureClass want) {
    return Row{std::move(what), [e] { return F::of(e); }, want};
  };
  // The string row shows that text is not sorted by its wording here, although it starts with a
  // prefix the snapshot rule knows. std::any() initialises the parameter as an empty any, not as
  // an any holding another one.
  return {
      of("any CacheError Full", CacheError(CacheError::Full{1, 0, 1}), F::Quota),
      of("any IndexError SQLITE_FULL", sqlite(SQLITE_FULL), F::Disk),
      of("any UploadError Sink", upload::UploadError(upload::UploadError::Sink{"down"}), F::ObjectStore),
      of("any UploadError Index InUse", upload::UploadError(upload::UploadError::Index{IndexError::InUse{"/i", "x"}}),
         F::AppCompat),
      of("any StoreError Missing", StoreError::missing("k"), F::ObjectStore),
      of("any IoError ECONNRESET", IoError::from_errno("read", ECONNRESET), F::Transport),
      of("any other type", std::string("snapshot io: x"), F::Unclassified),
      of("any empty", std::any(), F::Unclassified),
  };
}

TEST(FailureClassRules, EveryErrorTypeSortsIntoItsClass) {
  // A new table function has to be listed here, or its rows are never run.
  std::vector<std::vector<Row>> tables = {io_rows(),       sql_and_index_rows(), cache_and_store_rows(),
                                          snapshot_rows(), snapshot_error_rows(), manifest_rows(),
                                          upload_rows(),
                                          dispatch_rows()};
  for (const auto& table : tables) {
    for (const Row& row : table) {
      // Compares the names rather than the classes so that a mismatch prints readable text such as
      // "Disk" and "Quota". No two cases share a name, so nothing is lost. EXPECT_EQ does not stop
      // the loop, and one run reports every row that fails.
      EXPECT_EQ(row.classify().debug(), row.want.debug()) << row.what;
    }
  }
}

}  // namespace
}  // namespace pelk::ops
