// InstallGroup: group commit of a drive's installs. Saves that reach their install while another
// group is committing queue up; when that group's commit is done, the first of them to wake leads
// the next group: it installs every queued map in one transaction on one of the drive's kept
// connections (BlockOps::install_together) and wakes each saver with its own answer. So savers
// that arrive together share one transaction and one flush of the log, and each is answered only
// after the commit that holds its install and the flush of the log after it, or with the failure
// that kept it out. The flush runs once the commit has let the index's write lock go, so that the
// next group, creates and claims write while it runs; a flush that fails answers every install of
// its group as committed but not known to survive a power cut (IndexError::OpUnknown).
//
// Maps of kGroupedBlocks blocks or more do not join a group: they install on a kept connection of
// their own the way a lone save does (in steps, BlockOps::install_map_batched), so that a large
// install never holds a group of small ones behind it.
//
// Thread-safety: install may be called from any number of threads at once; each call blocks until
// its own answer is ready. A caller's progress callback is called on the thread that leads its
// group, while the caller waits.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "daemon/core/index/blocks/group_commit.h"
#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/connections.h"

namespace pelk::index {

// Maps below this many blocks (about 1 GiB of average chunks) install in groups.
inline constexpr size_t kGroupedBlocks = 4096;

class InstallGroup {
 public:
  explicit InstallGroup(Connections& connections);
  InstallGroup(const InstallGroup&) = delete;
  InstallGroup& operator=(const InstallGroup&) = delete;

  IndexResult<Installed> install(const Install& target, uint64_t size, const std::vector<chunk::Block>& blocks,
                                 std::optional<uint64_t> session, const Progress& progress);

  // How many groups were committed and how many installs they held (tests and status lines).
  struct Counts {
    uint64_t groups = 0;
    uint64_t installs = 0;
  };
  Counts counts() const;
  // How many installs wait for a group to take them (tests).
  size_t waiting() const;

 private:
  Connections& connections_;
  GroupCommit<TogetherInstall, IndexResult<Installed>> group_;
};

}  // namespace pelk::index
