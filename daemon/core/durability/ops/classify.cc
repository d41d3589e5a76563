// The rules that sort the daemon core's errors into failure classes.
#include <sqlite3.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/durability/ops/failure_class.h"
#include "daemon/core/durability/ops/wrapped_error.h"
#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store_error.h"
#include "daemon/core/durability/upload/upload_error.h"
#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "platform/io_error.h"
#include "platform/overloaded.h"

namespace pelk::ops {
namespace {

using platform::Overloaded;

// The quota-exceeded numbers: EDQUOT is 69 on macOS and 122 on Linux, and an error may have
// crossed from either.
constexpr int kQuotaMac = 69;
constexpr int kQuotaLinux = 122;

bool starts(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool ends(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// The code of a message ending in " (sqlite code N)", if it does.
std::optional<int> trailing_sqlite_code(std::string_view message) {
  // For example "disk I/O error (sqlite code 10)" gives 10, while "(sqlite code 10x)" gives
  // nothing because the whole text between the mark and the bracket must be the number.
  constexpr std::string_view kOpen = " (sqlite code ";
  if (!message.ends_with(')')) return std::nullopt;
  // Searching from the end finds the mark that belongs to the closing bracket, even if the message
  // quotes another one earlier.
  size_t at = message.rfind(kOpen);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view digits = message.substr(at + kOpen.size());
  digits.remove_suffix(1);
  int code = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return code;
}

// A rule that needs the wrapped error of type T: that error's class, or Unclassified without it.
template <class T, class Rule>
FailureClass by_wrapped(const WrappedError& wrapped, Rule rule) {
  const T* inner = wrapped.as<T>();
  return inner ? rule(*inner) : FailureClass::Unclassified;
}

}  // namespace

// std::any_cast matches the exact stored type, not a base class. Content other than these five
// types, and an empty any, gives Unclassified; snapshot and manifest errors have entry points of
// their own.
FailureClass FailureClass::of(const std::any& error) {
  if (const auto* e = std::any_cast<cache::CacheError>(&error)) return of_cache(*e);
  if (const auto* e = std::any_cast<index::IndexError>(&error)) return of_index(*e);
  if (const auto* e = std::any_cast<upload::UploadError>(&error)) return of_upload(*e);
  if (const auto* e = std::any_cast<snapshot::StoreError>(&error)) return of_store(*e);
  if (const auto* e = std::any_cast<IoError>(&error)) return of_io(*e);
  return Unclassified;
}

// Settles the disk and quota codes itself and passes the rest to of_io_kind, which knows
// connection failures. ENOSPC, EROFS and the quota numbers are recognised only here.
FailureClass FailureClass::of_io(const IoError& error) {
  switch (error.code) {
    case 0:
      return Unclassified;
    case EPERM:
    case EACCES:
    case ENOSPC:
    case EROFS:
      return Disk;
    case kQuotaMac:
    case kQuotaLinux:
      return Quota;
    default:
      return of_io_kind(error.code);
  }
}

// Takes a bare errno value. ENOSPC gives Unclassified here but Disk through of_io, so which of the
// two a caller uses changes the answer.
FailureClass FailureClass::of_io_kind(int kind) {
  switch (kind) {
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case EPIPE:
    case ETIMEDOUT:
      return Transport;
    case EACCES:
    case EPERM:
      return Disk;
    default:
      return Unclassified;
  }
}

// Only a full database counts against the disk; a busy, corrupt or unreadable one is Metadata.
FailureClass FailureClass::of_sql(const sql::SqlError& error) {
  return error.primary() == SQLITE_FULL ? Disk : Metadata;
}

FailureClass FailureClass::of_index(const index::IndexError& error) {
  using E = index::IndexError;
  // An exact lambda wins over the generic one at the end, so a case added to IndexError becomes
  // AppCompat without a compile error unless it gets a line here. The explicit FailureClass gives
  // the lambdas the one return type std::visit requires.
  return std::visit(
      Overloaded{
          [](const E::Db& c) { return of_sql(c.error); },
          [](const E::NewerSchema&) { return FailureClass(Metadata); },
          [](const E::BadMap&) { return FailureClass(Metadata); },
          [](const E::NoBlock&) { return FailureClass(Metadata); },
          [](const E::BadLocation&) { return FailureClass(Metadata); },
          [](const E::InstallUnknown&) { return FailureClass(Metadata); },
          [](const E::OpUnknown&) { return FailureClass(Metadata); },
          // Every other case is a request the index refused as it stands: a map that changed under
          // the caller, a path that is not what it was taken for, a lock held elsewhere.
          [](const auto&) { return FailureClass(AppCompat); },
      },
      error.what);
}

FailureClass FailureClass::of_cache(const cache::CacheError& error) {
  using C = cache::CacheError;
  // There is no generic lambda here, so a new CacheError case does not compile until it is given a
  // class.
  return std::visit(
      Overloaded{
          [](const C::Io& c) { return of_io(c.error); },
          [](const C::Index& c) {
            // With the typed error at hand the full index rules apply. A refusal that is AppCompat
            // by those rules becomes Metadata when only its text is left.
            if (c.error.error) return of_index(*c.error.error);
            // Only the text survived the wrapping: the disk-full mark is all the SQLite rule can see.
            return FailureClass(c.error.disk_full ? Disk : Metadata);
          },
          [](const C::NoBlock&) { return FailureClass(Metadata); },
          [](const C::EmptyIndex&) { return FailureClass(Metadata); },
          [](const C::Names&) { return FailureClass(Metadata); },
          [](const C::Corrupt&) { return FailureClass(ObjectStore); },
          [](const C::Backend&) { return FailureClass(ObjectStore); },
          [](const C::Full&) { return FailureClass(Quota); },
          [](const C::DiskFull&) { return FailureClass(Disk); },
      },
      error.which());
}

// Input/output and index failures keep the class of the error inside them. Unreadable carries only
// an errno kind, so it goes through of_io_kind, where a full disk is Unclassified.
FailureClass FailureClass::of_upload(const upload::UploadError& error) {
  using U = upload::UploadError;
  return std::visit(
      Overloaded{
          [](const U::Io& c) { return of_io(c.error); },
          [](const U::Index& c) { return of_index(c.error); },
          [](const U::Sink&) { return FailureClass(ObjectStore); },
          [](const U::Unreadable& c) { return of_io_kind(c.kind); },
          [](const U::Mismatch&) { return FailureClass(Disk); },
      },
      error.which());
}

FailureClass FailureClass::of_store(const snapshot::StoreError& error) {
  using K = snapshot::StoreError::Kind;
  switch (error.kind) {
    case K::Missing:
      return ObjectStore;
    case K::Content:
      return Disk;
    case K::Conflict:
      return Metadata;
    case K::Failed:
      return Transport;
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so a
  // compiler can warn when a Kind is added without a case.
  return Transport;
}

// Sorts by the wording of the message and uses the wrapped error only where the wording leaves the
// class open. The texts here must match the ones the errors produce; a reworded message that
// matches no rule falls through to Unclassified.
FailureClass FailureClass::of_snapshot(std::string_view m, const WrappedError& wrapped) {
  constexpr std::string_view kOsSaid = "; the OS said: ";
  if (starts(m, "snapshot io: ")) return by_wrapped<IoError>(wrapped, of_io);
  if (starts(m, "snapshot index: ")) {
    // The database engine failed on a system call: only a full disk is the disk's fault.
    if (size_t at = m.find(kOsSaid); at != std::string_view::npos) {
      // The error number decides when there is one, since the text depends on the platform and its
      // language.
      if (const IoError* os = wrapped.as<IoError>()) return os->code == ENOSPC ? Disk : Metadata;
      // Without a number, all the text after the mark must equal this machine's own wording for a
      // full disk.
      return m.substr(at + kOsSaid.size()) == std::strerror(ENOSPC) ? Disk : Metadata;
    }
    // The typed error comes before the number in the text. With only the text, "(sqlite code 13)"
    // is SQLITE_FULL and gives Disk, and "(sqlite code 11)" gives Metadata.
    if (const sql::SqlError* e = wrapped.as<sql::SqlError>()) return of_sql(*e);
    if (auto code = trailing_sqlite_code(m)) return of_sql(sql::SqlError{*code, ""});
    // A failure the engine did not report itself carries no code and cannot be a full disk.
    return Metadata;
  }
  // Unlike the "snapshot index: " messages above, one of these without its typed error is
  // Unclassified, not Metadata.
  if (starts(m, "snapshot: ")) return by_wrapped<index::IndexError>(wrapped, of_index);
  if (starts(m, "snapshot backend: ")) return ObjectStore;
  if (m == "another index snapshot of this drive is already running") return AppCompat;
  if (starts(m, "the backend's HEAD names index snapshots up to generation ")) return Metadata;
  if (starts(m, "this index descends from snapshot generation ")) return Metadata;
  if (starts(m, "another writer published first, nothing was replaced: ")) return Metadata;
  if (starts(m, "the backend's snapshot HEAD is unreadable, refusing to overwrite it: ")) return Metadata;
  if (starts(m, "the backend no longer holds this index's last snapshot: ")) return ObjectStore;
  if (m == "snapshot generation numbers are exhausted") return Quota;
  // Must stay ahead of the next rule, whose shorter prefix also matches this message and would
  // answer Quota.
  if (starts(m, "snapshot copy cancelled, nothing uploaded: free space fell to ")) return Disk;
  if (starts(m, "snapshot copy cancelled, nothing uploaded: ")) return Quota;
  if (starts(m, "snapshot not started: ")) return Disk;
  if (starts(m, "snapshot not published: ")) return Metadata;
  if (ends(m, " exists: a restore installs only into an empty drive root, never over an index")) return AppCompat;
  if (m == "the backend holds no index snapshot for this key") return Metadata;
  if (starts(m, "no index snapshot was written under this key, but ")) return Metadata;
  if (starts(m, "no index snapshot generation is usable; nothing was installed")) return Metadata;
  return Unclassified;
}

// Picks out the typed error that belongs to the kind and lets the text rules decide. The
// dereferences rely on each accessor returning an error for its own kind.
FailureClass FailureClass::of_snapshot(const snapshot::SnapshotError& error) {
  using K = snapshot::SnapshotError::Kind;
  // Kept in a local because the text rules take a string_view, which must not outlive the string.
  const std::string message = error.text();
  switch (error.kind()) {
    case K::Io:
      return of_snapshot(message, *error.io_error());
    case K::Db:
      return of_snapshot(message, *error.sql_error());
    case K::Index:
      return of_snapshot(message, *error.index_error());
    case K::Sqlite: {
      // The error number is made into an IoError so that the rule for what the OS said can compare
      // a number instead of a text.
      const IoError os = IoError::from_errno("sqlite", error.os_errno());
      return of_snapshot(message, os);
    }
    default:
      // The remaining kinds bring no typed error, so the wording alone decides.
      return of_snapshot(message, {});
  }
}

// Works as of_snapshot does for manifest messages, with one difference: "manifest index: " is
// Metadata even for a full disk.
FailureClass FailureClass::of_manifest(std::string_view m, const WrappedError& wrapped) {
  if (starts(m, "manifest io: ")) return by_wrapped<IoError>(wrapped, of_io);
  // A SQLite failure of a connection the manifest code opened for itself (building an index from
  // manifests): the metadata it was building failed, whatever the code.
  if (starts(m, "manifest index: ")) return Metadata;
  if (starts(m, "manifest: ")) return by_wrapped<index::IndexError>(wrapped, of_index);
  // A backend failure keeps the store's own distinction, so a failed request is Transport and a
  // missing object ObjectStore; the snapshot rules call both ObjectStore.
  if (starts(m, "manifest backend: ")) return by_wrapped<snapshot::StoreError>(wrapped, of_store);
  if (m == "the backend holds no file manifest for this key") return Metadata;
  if (starts(m, "no file manifest was written under this key, but ")) return Metadata;
  if (ends(m, " exists: a rebuild installs only into an empty drive root, never over an index")) return AppCompat;
  if (starts(m, "index not rebuilt: ")) return Metadata;
  if (starts(m, "not publishable yet: ")) return AppCompat;
  return Unclassified;
}

}  // namespace pelk::ops
