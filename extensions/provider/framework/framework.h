// The framework's side of the provider, as our host plays it: what it hands the extension (item
// templates, versions, field masks, options), what the extension hands back (items, errors in the
// framework's domain), and the objects that go between them (progress, observers, the domain's
// manager, the queue work runs on).
//
// Thread-safety: the values are plain; Progress may be read, advanced and cancelled from any thread;
// observers and the manager are called from the work's threads and say in their own types what they
// allow.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_error.h"
#include "app/spine/daemon/item_records.h"
#include "app/spine/daemon/wire_text.h"
#include "platform/result.h"

namespace pelk::provider {

using app::Bytes;
using app::DaemonError;
using app::FileProviderItem;

// Codes of the framework's error domain.
inline constexpr int kNotAuthenticated = -1000;
inline constexpr int kFilenameCollision = -1001;
inline constexpr int kSyncAnchorExpired = -1002;
inline constexpr int kServerUnreachable = -1004;
inline constexpr int kNoSuchItem = -1005;
inline constexpr int kDeletionRejected = -1006;
inline constexpr int kDirectoryNotEmpty = -1007;
inline constexpr int kVersionNoLongerAvailable = -2009;
// The general error domain's code for an operation the person (or the system) cancelled.
inline constexpr int kUserCancelled = 3072;

// Bits of the item-field mask: the three the extension carries, and one it does not.
inline constexpr uint64_t kFieldContents = 1, kFieldFilename = 2, kFieldParent = 4, kFieldLastUsedDate = 8;
// The create option "may already exist", the delete option "recursive", the ranged fetch option
// "strict versioning".
inline constexpr uint64_t kCreateMayAlreadyExist = 1, kDeleteRecursive = 1, kFetchStrictVersioning = 1;

// The framework's initial page markers of an enumeration; no daemon page token (8 bytes) looks
// like either.
const Bytes& initialPageSortedByName();
const Bytes& initialPageSortedByDate();

// A content type as a MIME name; a package is a folder the system shows as one document.
struct ContentType {
  std::string mime;
  bool package = false;
  bool conformsToDirectory() const { return mime == "inode/directory"; }
  bool operator==(const ContentType&) const = default;
};

// What the framework says of an item it asks to create or hands back modified.
struct ItemTemplate {
  std::string itemIdentifier;  // provisional for a new item
  std::string filename;
  std::string parentItemIdentifier;
  std::optional<ContentType> contentType;        // absent: the template has none
  std::optional<std::string> symlinkTargetPath;  // absent: not a link
};

struct ItemVersion {
  Bytes contentVersion;
  Bytes metadataVersion;
  bool operator==(const ItemVersion&) const = default;
};

struct ProviderError;

// An error met inside the extension, before it is mapped for the framework: a daemon error, an
// error of the framework's domain (a collision, say), the cancelled operation, or a file-system
// error with its sentence.
struct Failure {
  enum Kind : uint8_t { daemon, framework, cancelled, file };
  Kind kind = daemon;
  DaemonError daemonError;
  int code = 0;                            // framework
  std::optional<FileProviderItem> item;    // framework: the item a collision or rejection is for
  std::string text;                        // file

  static Failure of(DaemonError e) { return {daemon, std::move(e)}; }
  static Failure of(DaemonError::Kind k, std::string text = {}) { return of(DaemonError{k, std::move(text)}); }
  static Failure ofFramework(int code, std::optional<FileProviderItem> item = std::nullopt) {
    Failure f;
    f.kind = framework;
    f.code = code;
    f.item = std::move(item);
    return f;
  }
  static Failure userCancelled() {
    Failure f;
    f.kind = cancelled;
    return f;
  }
  static Failure ofFile(std::string sentence) {
    Failure f;
    f.kind = file;
    f.text = std::move(sentence);
    return f;
  }
  bool isFramework(int c) const { return kind == framework && code == c; }
  // "notConnected", "daemonError(\"...\")", "error -1001 for item 42", "userCancelled", or the sentence.
  std::string description() const;
};

// What the framework is handed: an error of its domain (or the general domain's userCancelled), the
// item it concerns, and the error underneath.
struct ProviderError {
  bool cancelled = false;  // the general domain's userCancelled; `code` is then kUserCancelled
  int code = 0;
  std::optional<FileProviderItem> item;
  std::shared_ptr<const Failure> underlying;  // none: empty user info
  std::string description() const;
};

ProviderError frameworkError(int code, std::optional<FileProviderItem> item = std::nullopt);

// A progress object: units done of a total, and a cancellation any thread may ask for.
class Progress {
 public:
  explicit Progress(int64_t total) : total_(total) {}
  int64_t total() const { return total_.load(); }
  int64_t completed() const { return completed_.load(); }
  void setTotal(int64_t total) { total_.store(total); }
  void setCompleted(int64_t done) { completed_.store(done); }
  void advance(int64_t units = 1) { completed_.fetch_add(units); }
  bool isCancelled() const { return cancelled_.load(); }
  // Runs the handler once, on the cancelling thread (at once when already cancelled).
  void setCancellationHandler(std::function<void()> handler);
  void cancel();

 private:
  std::atomic<int64_t> total_;
  std::atomic<int64_t> completed_{0};
  std::atomic<bool> cancelled_{false};
  std::mutex lock_;
  std::function<void()> handler_;
};

// Where an enumeration of items reports. Each call of the enumerator ends in one finish call.
class ItemObserver {
 public:
  virtual ~ItemObserver() = default;
  virtual void didEnumerateItems(const std::vector<FileProviderItem>& items) = 0;
  virtual void finishEnumeratingUpToPage(const std::optional<Bytes>& next) = 0;
  virtual void finishEnumeratingWithError(const ProviderError& error) = 0;
};

// Where an enumeration of changes reports.
class ChangeObserver {
 public:
  virtual ~ChangeObserver() = default;
  virtual void didUpdateItems(const std::vector<FileProviderItem>& items) = 0;
  virtual void didDeleteItemsWithIdentifiers(const std::vector<std::string>& identifiers) = 0;
  virtual void finishEnumeratingChangesUpToSyncAnchor(const Bytes& anchor, bool moreComing) = 0;
  virtual void finishEnumeratingWithError(const ProviderError& error) = 0;
};

// The framework's manager of one domain: the folder downloads are written to, and the signal that
// makes the framework ask an enumerator again. Called from work threads: implementations lock.
class DomainManager {
 public:
  virtual ~DomainManager() = default;
  virtual Result<std::string, Failure> temporaryDirectory() = 0;
  virtual void signalEnumerator(const std::string& container) = 0;
};

// Runs one work item later, on a thread of the global queue.
using Dispatch = std::function<void(std::function<void()> work)>;

}  // namespace pelk::provider
