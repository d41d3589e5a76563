// Applying one batch of another Mac's changes (a feed page, or a batch of heads) in one transaction
// at full durability inside the remote-apply context: every change in feed order, each counted by
// its outcome. A failure of any statement rolls the whole batch back, the cursor with it, so the
// batch is applied again on the next pass.
//
// Thread-safety: runs on a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"
#include "daemon/core/publication/adopt/applied.h"
#include "daemon/core/publication/adopt/got.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"

namespace pelk::adopt {

inline constexpr const char* kApplyLabel = "applying another Mac's publication";

// A batch's verified manifests, refusals and fetch failures by manifest key.
using ManifestsByKey = std::map<std::string, Got>;

struct BatchApplied {
  Applied applied;                   // recorded, skipped, deferred and resolved; refused when one was
  std::optional<uint64_t> last_seq;  // the seq of the last change applied or skipped
};

// The body, inside the caller's context: applies the changes in order with their manifests taken
// from `fetched` by manifest key. A refused manifest ends the batch before its change, except in a
// walk, which notes the refused head and applies the rest.
index::IndexResult<BatchApplied> apply_changes(sql::Conn& conn, const ApplyScope& scope,
                                               const std::vector<Change>& changes, const ManifestsByKey& fetched);

// What the caller writes in the same transaction once the batch is applied (the cursor).
using AfterBatch = std::function<index::IndexResult<void>(sql::Conn&, const BatchApplied&)>;

// The batch in its own full-durability transaction and remote-apply context.
index::IndexResult<BatchApplied> apply_batch(sql::Conn& conn, const ApplyScope& scope,
                                             const std::vector<Change>& changes, const ManifestsByKey& fetched,
                                             const AfterBatch& after);

}  // namespace pelk::adopt
