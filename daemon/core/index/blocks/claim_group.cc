/*
 * Fits staging claims to the shared GroupCommit queue: claim packs its arguments into one
 * TogetherClaim and joins, and each group is run through Index::claim_together.
 */
#include "daemon/core/index/blocks/claim_group.h"

#include <string>
#include <utility>

namespace pelk::index {

ClaimGroup::ClaimGroup(Connections& connections)
    : group_(
          connections, [](Index& index, const std::vector<TogetherClaim>& asks) { return index.claim_together(asks); },
          [](const TogetherClaim&, const std::string& what) -> IndexResult<std::optional<uint64_t>> {
            // Turns a failure of the whole group into an answer for one member.
            return Err(IndexError::OpUnknown{"a staging claim", "its group's claim failed: " + what});
          }) {}

IndexResult<std::optional<uint64_t>> ClaimGroup::claim(uint64_t session, const std::vector<chunk::Block>& blocks,
                                                       const std::optional<StagedFile>& file,
                                                       const std::function<bool()>& check) {
  // Only pointers to the arguments are queued. They stay valid because join holds the caller here
  // until its answer is ready.
  return group_.join(TogetherClaim{session, &blocks, &file, &check});
}

ClaimGroup::Counts ClaimGroup::counts() const {
  const auto c = group_.counts();
  return Counts{c.groups, c.members};
}

size_t ClaimGroup::waiting() const { return group_.waiting(); }

}  // namespace pelk::index
