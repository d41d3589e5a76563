// The enumerator of one container. An ordinary folder (and the root) is one page of the daemon's
// listing, its sync anchor the SHA-256 of that listing, so any change of it reports the whole folder
// again. The working set stands for the whole drive: pages of the drive's tree in id order (1000
// records each, the token the id of the page's last record) and its changes from the daemon's
// journal, the anchor the journal's epoch and sequence. The trash never changes. Staging folders of
// packages, and what lies below them in the same page or change reply, are never reported.
//
// Every call asks the daemon on the calling thread, decodes the whole reply and only then reports,
// so a failure reports nothing but the error. The last working-set anchor the daemon gave for each
// socket is kept for the process, as the current anchor while the daemon cannot be asked.
//
// Thread-safety: enumerators are immutable; the kept anchors are under one lock.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/daemon_client.h"
#include "extensions/provider/framework/framework.h"

namespace pelk::provider {

// A container's items and its anchor (the single byte 0 for the trash, which is never asked for).
// A name the drive cannot show fails the whole listing with unsafeName.
struct Listing {
  std::vector<FileProviderItem> items;
  Bytes anchor;
};
Result<Listing, DaemonError> listWithAnchor(const std::string& container, const app::DaemonRequesting& daemon);

Bytes encodeAnchor(uint64_t epoch, uint64_t sequence);

struct TreePage {
  std::vector<FileProviderItem> items;
  uint64_t next = 0;  // the id the next page starts after
  bool done = true;
};
// The page of live items after `after`; a name the drive cannot show is logged and skipped.
Result<TreePage, DaemonError> treePage(uint64_t after, const app::DaemonRequesting& daemon);

struct Changes {
  std::optional<Bytes> anchor;  // none: the journal has expired
  bool moreComing = false;
  std::vector<FileProviderItem> updated;
  std::vector<std::string> deleted;
};
Result<Changes, DaemonError> changesSince(uint64_t epoch, uint64_t sequence, const app::DaemonRequesting& daemon);
// An anchor that is not 16 bytes, or whose epoch is 0, is expired without asking.
Result<Changes, DaemonError> changesFromAnchor(const Bytes& anchor, const app::DaemonRequesting& daemon);

// The daemon's current working-set anchor, kept under `socketPath`.
Result<Bytes, DaemonError> fetchWorkingSetAnchor(const std::string& socketPath, const app::DaemonRequesting& daemon);
// The same, else the one kept for the socket, else 16 zero bytes.
Bytes currentWorkingSetAnchor(const std::string& socketPath, const app::DaemonRequesting& daemon);

class FileProviderEnumerator {
 public:
  // `socketPath` keys the kept working-set anchor: the client's socket.
  FileProviderEnumerator(std::string container, std::shared_ptr<const app::DaemonRequesting> daemon,
                         std::string socketPath)
      : container_(std::move(container)), daemon_(std::move(daemon)), socketPath_(std::move(socketPath)) {}

  const std::string& container() const { return container_; }

  void enumerateItems(ItemObserver& observer, const Bytes& page) const;
  void enumerateChanges(ChangeObserver& observer, const Bytes& anchor) const;
  void currentSyncAnchor(const std::function<void(const Bytes&)>& handler) const;
  void invalidate() const {}

 private:
  std::string container_;
  std::shared_ptr<const app::DaemonRequesting> daemon_;
  std::string socketPath_;
};

}  // namespace pelk::provider
