// BlockOps: Index member functions on block maps and backend locations, residency and recency,
// eviction candidates, pins and transfers, staging sessions and installs of staged maps.
//
// Thread-safety: as Index: one thread at a time on a handle.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "daemon/core/sealing/chunk/block.h"
#include "daemon/core/index/blocks/block_row.h"
#include "daemon/core/index/blocks/eviction.h"
#include "daemon/core/index/blocks/install.h"
#include "daemon/core/index/blocks/pins.h"
#include "daemon/core/index/blocks/residency.h"
#include "daemon/core/index/blocks/staging.h"
#include "daemon/core/index/entries/entry.h"
#include "daemon/core/index/index_core.h"

namespace pelk::index {

class BlockOps : public virtual IndexCore {
 public:
  // Block maps and locations.
  // The blocks covering [start, end) clipped to the size, checked to tile it; none without a row.
  IndexResult<std::optional<ReadMap>> read_map(int64_t id, uint64_t start, uint64_t end);
  IndexResult<std::optional<BlockRow>> block_at(int64_t id, uint64_t offset);
  IndexResult<std::vector<BlockRow>> blocks_from(int64_t id, uint32_t first, uint32_t limit);
  // Highest idx + 1, 0 without blocks.
  IndexResult<uint32_t> block_count(int64_t id);
  IndexResult<Servable> servable_until(int64_t id, uint32_t first, uint64_t goal, uint64_t min_blocks);
  IndexResult<std::optional<Location>> location(const Hash& hash);
  // Inside the caller's transaction; a workspace pack key is recorded under its committed name.
  IndexResult<void> record_locations(const std::string& key, const std::vector<LocationRecord>& records);
  IndexResult<int64_t> content_version(int64_t id);
  IndexResult<MapVersions> map_versions();
  IndexResult<std::optional<double>> movie_seconds(int64_t id);

  // Residency and recency.
  IndexResult<bool> have(const Hash& hash);
  IndexResult<bool> knows(const Hash& hash);
  IndexResult<std::optional<Held>> held(const Hash& hash);
  IndexResult<bool> admit(const Hash& hash);
  IndexResult<bool> admit_at(const Hash& hash, bool speculative);
  // One transaction: every listed object gets the newest stamp, in order, or none does.
  IndexResult<void> touch(const std::vector<Hash>& hashes);
  IndexResult<bool> evict(const Hash& hash);
  IndexResult<std::vector<bool>> evict_each(const std::vector<EvictEntry>& entries, std::optional<int64_t> excluded);
  IndexResult<bool> mark_lost(const Hash& hash);
  IndexResult<int64_t> newest_use();
  IndexResult<std::set<Hash>> resident_of(const std::vector<Hash>& hashes);
  IndexResult<uint64_t> resident_bytes();
  IndexResult<std::vector<int64_t>> repair_residency();
  IndexResult<int64_t> repair_resident_total();
  IndexResult<RecentPage> recent_page(const StampCursor& cursor, uint32_t limit);

  // Eviction candidates and reclaim accounting.
  IndexResult<std::vector<EvictionRow>> eviction_page(const std::optional<StampCursor>& cursor, uint32_t limit);
  IndexResult<std::vector<ColdRow>> coldest_candidates(uint32_t limit);
  IndexResult<uint64_t> speculative_bytes();
  IndexResult<std::vector<HashLen>> speculative_candidates(uint32_t limit);
  IndexResult<bool> past_candidate_cap();
  // None when the count needs a scan of every object and slow passes are not allowed.
  IndexResult<std::optional<uint64_t>> unreclaimable_counted(bool allow_slow);
  IndexResult<uint64_t> unreclaimable_bytes();
  IndexResult<KeptBytes> kept_bytes_but(std::optional<int64_t> file, std::optional<int64_t> excluded);
  IndexResult<std::vector<HashLen>> releasable_blocks(int64_t id, bool ignoring_own_pin);
  IndexResult<TrashHeld> trash_held();

  // Pins and files here.
  IndexResult<void> set_pinned(int64_t id, bool pinned);
  IndexResult<void> set_pin_failure(int64_t id, const std::string& reason, int64_t stalled_at);
  IndexResult<void> clear_pin_failure(int64_t id);
  IndexResult<std::vector<PinnedItem>> pinned_items();
  IndexResult<std::vector<PinnedItem>> pin_roots();
  IndexResult<std::vector<PinnedShort>> pinned_short();
  IndexResult<uint64_t> pinned_files();
  IndexResult<uint64_t> pinned_bytes();
  IndexResult<uint64_t> pinned_missing_bytes();
  IndexResult<PinnedStats> pinned_stats();
  IndexResult<bool> maps_pinned(const Hash& hash);
  IndexResult<uint64_t> missing_bytes(int64_t id);
  IndexResult<std::pair<std::vector<HashLen>, std::optional<BlockCursor>>> pinned_page(const BlockCursor& cursor,
                                                                                        uint32_t limit);
  IndexResult<std::vector<MissingUnder>> files_under_missing(int64_t id);
  // Live files still to upload (bytes owed) or still to download for a pin, each with its drive
  // path, sorted by path bytewise. Reads each row again, so one that changed in between is left out.
  IndexResult<std::vector<FileEntry>> transfers();
  IndexResult<HerePage> files_here(const std::optional<HereCursor>& cursor, uint64_t limit, uint64_t block_budget);

  // Staging sessions.
  // None when the check said no (nothing written); else the bytes this claim newly made resident.
  // The claim is flushed to the device before it answers, unless `flush` says its install follows.
  IndexResult<std::optional<uint64_t>> stage_pending_checked(uint64_t session, const std::vector<chunk::Block>& blocks,
                                                             const std::optional<StagedFile>& file,
                                                             const std::function<bool()>& check,
                                                             ClaimFlush flush = ClaimFlush::Now);
  // The claims of several commits' own staging in one transaction, none flushed (their installs
  // follow): each claim after its own check, inside its own savepoint, so a failed claim or a check
  // that says no leaves the others alone. A failure that ends the transaction, or its failed
  // commit, answers every claim that had gone through. One answer per claim, in order.
  std::vector<IndexResult<std::optional<uint64_t>>> claim_together(std::span<const TogetherClaim> claims);
  // The claim of a commit's own staging, which its install follows at once (ClaimFlush::WithTheInstall).
  IndexResult<uint64_t> stage_pending_from(uint64_t session, const std::vector<chunk::Block>& blocks,
                                           const std::optional<StagedFile>& file);
  IndexResult<void> stamp_staged(uint64_t session, int64_t size, int64_t mtime_ns);
  IndexResult<std::vector<chunk::Block>> staged_blocks(uint64_t session);
  IndexResult<std::vector<StagedSession>> staged_sessions();
  IndexResult<std::vector<uint64_t>> pending_sessions();
  IndexResult<std::vector<HashLen>> session_objects(uint64_t session);
  IndexResult<uint64_t> release_pending(std::optional<uint64_t> session);
  IndexResult<uint64_t> release_session(uint64_t session);
  // Holds released in this step; 0 means the session is gone (its staged rows forgotten).
  IndexResult<uint64_t> release_session_step(uint64_t session, uint64_t limit);

  // Installs.
  IndexResult<Installed> install_map_reporting(const Install& install, uint64_t size,
                                               const std::vector<chunk::Block>& blocks,
                                               std::optional<uint64_t> session, const Progress& progress);
  IndexResult<Installed> install_map(const Install& install, uint64_t size, const std::vector<chunk::Block>& blocks);
  // Installs several maps in one transaction, so that they share one flush of the log; answers one
  // result per install, in order. The commit does not flush the log: the caller flushes it
  // (flush_wal_of) once the write lock is free again, and answers none of the installs to anyone
  // before that flush is done. Each install runs inside its own savepoint: one that fails (a bad
  // map, a stale target, a caller gone) is rolled back and answers its own error while the others
  // go on. A failure that ends the transaction, or of its commit, answers that same error for
  // every install of the group.
  std::vector<IndexResult<Installed>> install_together(std::span<const TogetherInstall> installs);
  IndexResult<Installed> install_map_batched(const Install& install, uint64_t size,
                                             const std::vector<chunk::Block>& blocks,
                                             std::optional<uint64_t> session, const Progress& progress);
  IndexResult<Installed> install_steps(int64_t id, uint64_t version, uint64_t size,
                                       const std::vector<chunk::Block>& blocks, uint64_t session,
                                       const Progress& progress, bool& sealed);
  // Rows removed; InstallUnknown when taking the seal back could not be made durable.
  IndexResult<uint64_t> unwind_install(int64_t id, bool sealed);
  IndexResult<std::vector<Recovered>> recover_installs();

 protected:
  BlockOps() = default;
  BlockOps(BlockOps&&) noexcept = default;
  // Holds no state of its own: the handle's state is IndexCore's, assigned once by Index.
  BlockOps& operator=(BlockOps&&) noexcept { return *this; }
};

}  // namespace pelk::index
