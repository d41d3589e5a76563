// The kind of failure an operation of the daemon ended in, so one log line and one reply say what
// went wrong in words an operator can sort by. The byte value is the case's position and stays
// fixed: replies carry it.
//
// The rules that sort an error into a class are members here, one per error type of the daemon
// core (their definitions are in classify.cc); a wrapped error is sorted by its own type's rule.
// Classifying never fails: what no rule knows is Unclassified.
#pragma once

#include <any>
#include <cstdint>
#include <string_view>

namespace pelk {
struct IoError;
}
namespace pelk::sql {
struct SqlError;
}
namespace pelk::index {
struct IndexError;
}
namespace pelk::cache {
class CacheError;
}
namespace pelk::snapshot {
struct StoreError;
class SnapshotError;
}
namespace pelk::upload {
class UploadError;
}

namespace pelk::ops {

class WrappedError;

class FailureClass {
 public:
  enum Case : uint8_t {
    Auth = 0,
    Disk = 1,
    Quota = 2,
    ObjectStore = 3,
    Metadata = 4,
    AppCompat = 5,
    Transport = 6,
    Unclassified = 7,
  };

  constexpr FailureClass(Case c) : case_(c) {}  // NOLINT(google-explicit-constructor): a case is its class

  constexpr Case which() const { return case_; }
  constexpr uint8_t byte() const { return case_; }
  // "auth", "disk", "quota", "object-store", "metadata", "app-compat", "transport", "unclassified".
  std::string_view display() const;
  // The case's name: "Auth", "ObjectStore", ...
  std::string_view debug() const;

  constexpr bool operator==(const FailureClass&) const = default;

  // An error whose type is known only at run time, held in an std::any: the cache error, the
  // index error, the upload error, the store error and the I/O error are recognised, in that
  // order, and sorted by their rule; any other type is Unclassified.
  static FailureClass of(const std::any& error);

  // An I/O error: by its system error number first (EPERM, EACCES, ENOSPC and EROFS are Disk; 69
  // and 122, the quota numbers of macOS and Linux, are Quota), then by the kind that number stands
  // for (of_io_kind). An error without a number is Unclassified.
  static FailureClass of_io(const IoError& error);
  // An I/O error known only by its kind, written as the errno value it stands for: refused, reset
  // and aborted connections, not connected, broken pipe and timed out are Transport; permission
  // denied (EACCES or EPERM) is Disk; every other kind is Unclassified.
  static FailureClass of_io_kind(int kind);
  // A SQLite failure: the full disk (primary code SQLITE_FULL) is Disk, every other one Metadata.
  static FailureClass of_sql(const sql::SqlError& error);
  // An index error, by case: Db by the SQLite rule; a newer schema, a bad map, a missing block, a
  // bad location and an unknown install or op are Metadata; the rest are the application's
  // requests the index refused (AppCompat).
  static FailureClass of_index(const index::IndexError& error);
  // A cache error, by case: Io and Index by their rules; a missing block, an empty index and
  // block-file names are Metadata; corrupt content and a failed backend call ObjectStore; over
  // the cache budget Quota; out of space on the volume Disk.
  static FailureClass of_cache(const cache::CacheError& error);
  // An upload error, by case: Io and Index by their rules; a pack the sink could not put
  // ObjectStore; a block that could not be read by the kind of its I/O error; a block whose bytes
  // on disk do not match its hash Disk.
  static FailureClass of_upload(const upload::UploadError& error);
  // A store error, by kind: a missing object ObjectStore, an answer that does not fit the request
  // Disk, a lost conditional write Metadata, any other failure Transport.
  static FailureClass of_store(const snapshot::StoreError& error);
  // A snapshot error, by its message and the error it wraps, if any (an I/O error for "snapshot
  // io: ", the index error for "snapshot: ", the SQLite error or the system's error number as an
  // I/O error for "snapshot index: "). A SQLite code at the end of the message, or the system's
  // message after "; the OS said: ", is read from the text when nothing is wrapped.
  static FailureClass of_snapshot(std::string_view message, const WrappedError& wrapped);
  // The same rule applied to a snapshot error's display text and the error it carries (the system's
  // error number of a SQLite failure as an I/O error).
  static FailureClass of_snapshot(const snapshot::SnapshotError& error);
  // A manifest error, by its message and the error it wraps, if any (an I/O error for "manifest
  // io: ", the index error for "manifest: ", the store error for "manifest backend: ").
  static FailureClass of_manifest(std::string_view message, const WrappedError& wrapped);

 private:
  Case case_;
};

}  // namespace pelk::ops
