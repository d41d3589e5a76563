// DirectoryBackend: a ShareBackend over a real folder, for tests that serve files. Every name is
// resolved under the root's descriptor with openat2(RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS), so
// nothing outside the root is reachable, a symbolic link included. Named streams (when the share
// has them) live in a sidecar folder outside the root, one folder per file's inode. The inode is
// each item's file id and identity. Tests script each operation (OperationScript) and hear of
// every change to the namespace. Thread-safe: the server calls it from any runtime thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/io_error.h"
#include "smb/server/backend/share_backend.h"
#include "smb/server/testing/operation_script.h"

namespace pelk::smb::testing {

struct NamespaceChange {
  enum class Kind { Added, Removed, Renamed };
  Kind kind = Kind::Added;
  SmbPath path;
  std::optional<SmbPath> to;  // for Renamed
};

struct DirectoryShare {
  std::string root;
  bool read_only = false;
  // The sidecar folder of named streams (outside the root); none: the share has no streams.
  std::optional<std::string> streams_folder;
  // Server-side copy with copy_file_range.
  bool server_side_copy = false;
  // unlink_id, rename_id and can_unlink_id answer (else they decline, as the defaults do).
  bool by_identity = false;
  // Handles report no identity (as a backend without stable ids): their closes land no save.
  bool without_identity = false;
  // Called after each create, delete and rename, on the thread that made it.
  std::function<void(const NamespaceChange&)> on_change;
};

class DirectoryBackend final : public ShareBackend, public std::enable_shared_from_this<DirectoryBackend> {
 public:
  static IoResult<std::shared_ptr<DirectoryBackend>> make(DirectoryShare share);

  OperationScript& script() { return script_; }

  SmbTask<std::unique_ptr<Handle>> open(SmbPath path, OpenOptions options) override;
  SmbTask<void> unlink(SmbPath path) override;
  OptionalSmbTask<void> unlink_id(uint64_t identity, uint64_t opened_at) override;
  SmbTask<void> rename(SmbPath from, SmbPath to, bool replace_if_exists) override;
  OptionalSmbTask<void> can_unlink_id(uint64_t identity) override;
  OptionalSmbTask<void> rename_id(uint64_t identity, SmbPath to, bool replace_if_exists) override;
  uint32_t capabilities() const override;
  asio::awaitable<std::optional<FreeSpace>> free_space() override;

  // For the handles: the share, the scripted operations and the change report.
  const DirectoryShare& share() const { return share_; }
  int root_fd() const { return root_.get(); }
  int streams_fd() const { return streams_.get(); }
  void report(NamespaceChange change) const;
  // The path of the item with this inode, searched from the root; none when it is not there.
  std::optional<SmbPath> find_identity(uint64_t inode) const;

 private:
  DirectoryBackend(DirectoryShare share, platform::Fd root, platform::Fd streams)
      : share_(std::move(share)), root_(std::move(root)), streams_(std::move(streams)) {}

  SmbResult<void> unlink_now(const SmbPath& path);
  SmbResult<void> rename_now(const SmbPath& from, const SmbPath& to, bool replace_if_exists);

  DirectoryShare share_;
  platform::Fd root_;
  platform::Fd streams_;
  OperationScript script_;
};

// The SmbError an errno stands for where the backend meets the file system.
SmbError smb_error_of(int code, std::string_view what);

}  // namespace pelk::smb::testing
