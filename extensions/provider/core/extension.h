// The provider of one domain: it presents one drive and relays every call of the framework to the
// daemon through that drive's socket. A domain that names no drive, or a missing application-group
// container, leaves it inert: it then answers the containers itself and refuses the rest.
//
// Every entry point answers through its completion exactly once. Those that talk to the daemon
// return a progress object at once and make their requests one after another in one work item on
// the global queue; the containers, the enumerator factory and the planning of a ranged read answer
// on the calling thread.
//
// Reads: the whole file in one request (logged as the dearer path), or a range widened by the
// item's read-ahead window; either is written to a new file of the domain's temporary folder.
// Writes: files and folders made (an empty file already at the name matched), bytes saved against
// the version they were based on, packages landed through staging folders, renames and moves,
// deletions into the drive's Trash. A rename onto a name another item holds answers the collision
// for that item and sends nothing, so the system moves one aside and nothing is replaced.
//
// Thread-safety: the fields are set at construction and never written after; the read windows lock
// themselves. Entry points may be called from any thread, and the completions run on the queue's
// threads (or the caller's, for the answers given at once).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "extensions/provider/core/enumerator.h"
#include "extensions/provider/core/landing.h"
#include "extensions/provider/core/read_windows.h"
#include "extensions/provider/framework/framework.h"

namespace pelk::provider {

inline constexpr const char* kPinAction = "com.omberlux.pelkos.pin";

struct ProviderSetup {
  std::string domainIdentifier;
  std::string displayName;
  // The application-group container; none when it could not be had.
  std::optional<std::string> container;
  // None: the framework has no manager for the domain.
  std::shared_ptr<DomainManager> manager;
  Dispatch dispatch;
  // The client of a socket; a DaemonClient with 30-second limits unless replaced.
  std::function<std::shared_ptr<const app::DaemonRequesting>(const std::string& socketPath)> connect;
  // A monotonic clock in milliseconds; the steady clock unless replaced.
  std::function<int64_t()> millis;
  // The conflict label; this host's stamp unless replaced.
  ConflictLabel label;
};

struct ServedRange {
  int64_t offset = 0;
  int64_t length = 0;
  bool operator==(const ServedRange&) const = default;
};

using ItemCompletion = std::function<void(std::optional<FileProviderItem>, std::optional<ProviderError>)>;
using FetchCompletion =
    std::function<void(std::optional<std::string> file, std::optional<FileProviderItem>, std::optional<ProviderError>)>;
using PartialCompletion = std::function<void(std::optional<std::string> file, std::optional<FileProviderItem>,
                                             ServedRange, uint64_t flags, std::optional<ProviderError>)>;
using WriteCompletion = std::function<void(std::optional<FileProviderItem>, uint64_t pendingFields, bool shouldFetch,
                                           std::optional<ProviderError>)>;
using ErrorCompletion = std::function<void(std::optional<ProviderError>)>;

class FileProviderExtension {
 public:
  // Logs why it is inert, the container's line before the domain's; connects to nothing.
  explicit FileProviderExtension(ProviderSetup setup);

  bool inert() const { return daemon_ == nullptr; }
  // The drive's socket; empty while inert.
  const std::string& socketPath() const { return socketPath_; }
  ReadWindows& windows() { return windows_; }

  std::shared_ptr<Progress> itemForIdentifier(const std::string& identifier, ItemCompletion done);
  std::shared_ptr<Progress> fetchContents(const std::string& identifier, std::optional<ItemVersion> version,
                                          const std::string& requestingExecutable, FetchCompletion done);
  std::shared_ptr<Progress> fetchPartialContents(const std::string& identifier, const ItemVersion& version,
                                                 int64_t offset, int64_t length, int64_t alignment, uint64_t options,
                                                 PartialCompletion done);
  std::shared_ptr<Progress> performAction(const std::string& action, const std::vector<std::string>& identifiers,
                                          ErrorCompletion done);
  Result<std::shared_ptr<FileProviderEnumerator>, ProviderError> enumerator(const std::string& container) const;
  std::shared_ptr<Progress> createItem(const ItemTemplate& item, uint64_t fields, std::optional<std::string> contents,
                                       uint64_t options, WriteCompletion done);
  std::shared_ptr<Progress> modifyItem(const ItemTemplate& item, const ItemVersion& base, uint64_t fields,
                                       std::optional<std::string> contents, WriteCompletion done);
  std::shared_ptr<Progress> deleteItem(const std::string& identifier, const ItemVersion& base, uint64_t options,
                                       ErrorCompletion done);
  void invalidate() {}

  // Logs the fields the extension does not carry (all but contents, name and parent), if any.
  void reportDroppedFields(uint64_t fields, const std::string& label) const;

 private:
  struct CreateFacts;
  struct Outcome {
    FileProviderItem item;
    bool created = false;
    bool fetch = false;
    bool reimported = false;  // a dataless re-import matched on the drive
  };

  Result<const app::DaemonRequesting*, Failure> client() const;
  Result<std::string, Failure> newTemporaryFile() const;
  void performCreate(const CreateFacts& facts, Progress& progress, const WriteCompletion& done) const;
  Result<Outcome, Failure> createOrMatch(const std::string& name, const std::string& parent, bool folder,
                                         const std::optional<std::string>& contents) const;
  void performModify(const ItemTemplate& item, Progress& progress, const ItemVersion& base, uint64_t fields,
                     const std::optional<std::string>& contents, const WriteCompletion& done) const;
  void performDelete(const std::string& identifier, const ItemVersion& base, uint64_t options, Progress& progress,
                     const ErrorCompletion& done) const;

  ProviderSetup setup_;
  ReadWindows windows_;
  std::string socketPath_;
  std::shared_ptr<const app::DaemonRequesting> daemon_;
};

}  // namespace pelk::provider
