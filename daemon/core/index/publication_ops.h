// PublicationOps: Index member functions on the publication outbox: the drive's pinned layout, what
// the authority last accepted per file, the one op in flight per file (begun, settled, deferred,
// parked or refused), what an accepted version was built from, and the files whose deletion is
// still owed to the authority.
//
// Every operation runs on the handle's connection under the drive's index lock held by the caller.
// Beginning and settling an op and pinning the layout run as full-durability transactions, so the
// op is on disk before it is sent and an outcome is on disk before the caller moves on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daemon/core/index/index_core.h"
#include "daemon/core/index/outbox/content.h"
#include "daemon/core/index/outbox/settled.h"
#include "daemon/core/index/outbox/waiting.h"
#include "daemon/core/publication/manifest/row.h"
#include "daemon/core/publication/outbox/publish.h"

namespace pelk::index {

class PublicationOps : public virtual IndexCore {
 public:
  // --- The drive's layout ---

  // Pins the drive to layout 2; once pinned it stays.
  IndexResult<void> pin_layout_2();
  IndexResult<std::optional<int64_t>> pinned_layout();

  // --- What the authority holds ---

  // The live row's generation; none for a displaced or missing id.
  IndexResult<std::optional<int64_t>> live_generation(int64_t id);
  // The version last accepted; 0 when none.
  IndexResult<uint64_t> published_version(std::string_view public_id);
  // The content digest of what was accepted; none unless a 32-byte digest is recorded.
  IndexResult<std::optional<std::array<uint8_t, 32>>> published_digest(std::string_view public_id);
  // The version of another Mac that won a race against this Mac's op.
  IndexResult<std::optional<uint64_t>> publication_conflict(std::string_view public_id);

  // --- The op in flight ---

  IndexResult<std::optional<outbox::PublishRequest>> publication_pending(std::string_view public_id);
  // The public id of the live file `id` when an op is in flight for it.
  IndexResult<std::optional<std::string>> publication_in_flight(int64_t id);
  IndexResult<outbox::Waiting> publication_waiting(std::string_view public_id);
  // Records a new op expecting the authority to hold `expected`, or answers the op already in
  // flight, unchanged: an op is sent as it was built, never rebuilt. Refuses content that cannot
  // be sent (BadPath naming the public id), a file whose last race was lost (Conflicted) and a
  // stale expected version (ExpectedMoved), leaving nothing behind.
  IndexResult<outbox::PublishRequest> publication_begin(std::string_view public_id, uint64_t expected,
                                                        const outbox::Content& content);
  // Applies the authority's answer to the op that was sent; NotPending (nothing changed) when that
  // op is no longer the one in flight. Lost, parked and missing outcomes are logged once applied.
  IndexResult<outbox::Settled> publication_settle(const outbox::PublishRequest& sent,
                                                  const outbox::PublishOutcome& outcome);
  // Counts a send that got no answer, and why; the op stays.
  IndexResult<void> publication_deferred(const outbox::PublishRequest& sent, std::string_view failure);

  // --- After an accepted version ---

  // Records the local generation and the streams an accepted version was built from, while `id`
  // is the live file bearing the public id, and that the generation was published.
  IndexResult<void> publication_base(std::string_view public_id, int64_t id, int64_t generation,
                                     const std::vector<manifest::Stream>& streams);

  // --- Files owed or stuck ---

  // Public ids whose tombstone is owed: accepted live versions whose file is gone (for more than
  // 10 seconds), not conflicted and with no op in flight, deepest retained path first.
  IndexResult<std::vector<std::string>> publication_orphans();
  // Public ids of ops in flight that no live file bears.
  IndexResult<std::vector<std::string>> publication_stranded();
  // (drive path, or "(no live file) {public id}"; the refusal) of every refused op, by public id.
  IndexResult<std::vector<std::pair<std::string, std::string>>> publication_refused();
  // Clears every refusal, so the refused ops are sent again.
  IndexResult<void> publication_retry_refused();

 protected:
  PublicationOps() = default;
  PublicationOps(PublicationOps&&) noexcept = default;
  // Holds no state of its own: the handle's state is IndexCore's, assigned once by Index.
  PublicationOps& operator=(PublicationOps&&) noexcept { return *this; }
};

}  // namespace pelk::index
