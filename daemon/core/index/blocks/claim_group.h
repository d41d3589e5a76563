// ClaimGroup: group commit of the claims a drive's commits make of their own staging (the last
// claim of a save, which its install follows at once and whose flush the install carries). Claims
// that arrive while another group is committing queue up; when that group's commit is done, the
// first of them to wake leads the next group: it claims for every queued save in one transaction
// on one of the drive's kept connections (BlockOps::claim_together), each inside its own savepoint
// and after its own check, and wakes each saver with its own answer. So a crowd of savers queues
// once for the index's write lock per group instead of once per save, and a claim that fails or
// whose check says no leaves the others of its group alone.
//
// Thread-safety: claim may be called from any number of threads at once; each call blocks until
// its own answer is ready. A caller's check is called on the thread that leads its group, while
// the caller waits, inside the group's transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "daemon/core/index/blocks/group_commit.h"
#include "daemon/core/index/blocks/staging.h"
#include "daemon/core/index/connections.h"

namespace pelk::index {

class ClaimGroup {
 public:
  explicit ClaimGroup(Connections& connections);
  ClaimGroup(const ClaimGroup&) = delete;
  ClaimGroup& operator=(const ClaimGroup&) = delete;

  // As BlockOps::stage_pending_checked with ClaimFlush::WithTheInstall: none when the check said
  // no (nothing of this claim written); else the bytes the claim newly made resident. Answered
  // only after the group's commit, or with the failure that kept this claim out of it.
  IndexResult<std::optional<uint64_t>> claim(uint64_t session, const std::vector<chunk::Block>& blocks,
                                             const std::optional<StagedFile>& file,
                                             const std::function<bool()>& check);

  // How many groups were committed and how many claims they held (tests).
  struct Counts {
    uint64_t groups = 0;
    uint64_t claims = 0;
  };
  Counts counts() const;
  // How many claims wait for a group to take them (tests).
  size_t waiting() const;

 private:
  GroupCommit<TogetherClaim, IndexResult<std::optional<uint64_t>>> group_;
};

}  // namespace pelk::index
