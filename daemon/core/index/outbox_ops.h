// OutboxOps: Index member functions on dirty blocks and shipments, packs and compaction
// bookkeeping, owed manifests and manifest rows, and other Macs' uploads in progress.
//
// Every operation runs on the handle's connection under the drive's index lock held by the caller
// and takes no lock of its own; every statement failure is the Db case of IndexError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/durability/compact/authority.h"
#include "daemon/core/publication/conflict/copy_name.h"
#include "daemon/core/index/index_core.h"
#include "daemon/core/index/ship/dirty.h"
#include "daemon/core/index/ship/owed.h"
#include "daemon/core/index/ship/packs.h"
#include "daemon/core/index/uploads/uploads.h"

namespace pelk::index {

class OutboxOps : public virtual IndexCore {
 public:
  // --- Dirty blocks and shipments ---

  // Up to `limit` distinct dirty objects: those of files below 64 MiB first, in dirty order, then
  // all others in dirty order.
  IndexResult<std::vector<ObjectRow>> dirty_objects(uint32_t limit);
  // One row per block reference of a dirty object in a file (not a folder).
  IndexResult<std::vector<OwedBlock>> owed_blocks();
  // Records a payload's objects before its upload, flushed fully before it returns.
  IndexResult<void> record_intent(const std::vector<ObjectRow>& objects);
  // Forgets the intent of a payload that will not be sent as it was recorded.
  IndexResult<void> give_up_intent(const std::vector<ObjectRow>& objects);
  // The intents whose objects are all still dirty and resident, in payload order; void intents are
  // deleted and counted. Only the upload buffer calls it, once when it starts.
  IndexResult<TakenIntents> take_intents();
  IndexResult<int64_t> shipment_epoch();
  // Records a shipped payload: its locations, its objects clean, its intent gone, all in one
  // transaction. False (nothing recorded) when the epoch is no longer `epoch`.
  IndexResult<bool> commit_shipment(const std::string& key, const std::vector<Placement>& placements,
                                    int64_t epoch);
  // Owes a clean, resident, referenced object again when no unclaimed pack backs it.
  IndexResult<bool> reown_unshipped(const Hash& hash);
  // Whether a block file with this hash that no file claims may be deleted.
  IndexResult<bool> unclaimed_may_go(const Hash& hash);

  // --- Packs and compaction bookkeeping ---

  // This Mac's packs under `prefix` of which at most half the located bytes are still needed,
  // most dead bytes first, then by key.
  IndexResult<std::vector<Candidate>> compaction_candidates(const std::string& prefix, uint32_t limit);
  // The needed blocks of a pack by offset; an impossible location fails with BadLocation.
  IndexResult<std::vector<NeededBlock>> needed_in(const std::string& okey);
  // Records the switch asked for, durably, before it is sent.
  IndexResult<void> note_compaction(const std::string& okey, const Asked& asked);
  IndexResult<std::vector<HeldPack>> held_packs(const std::string& prefix);
  // Moves the locations that lie wholly inside the relocation's ranges into the new pack.
  IndexResult<uint64_t> relocate(const std::string& prefix, const compact::Relocation& relocation, bool promote);
  // Settles what a compaction left in the old pack.
  IndexResult<void> leave_pack(const std::string& okey);
  IndexResult<void> release_pack(const std::string& okey);

  // --- Owed manifests ---

  IndexResult<std::optional<ManifestRow>> manifest_row(int64_t id);
  IndexResult<std::vector<int64_t>> manifests_owed(uint32_t limit);
  // Like manifests_owed, but each call continues after the last id of the previous full batch,
  // wrapping to the start, so ids that keep failing do not starve the ones behind them.
  IndexResult<std::vector<int64_t>> manifests_owed_rotating(uint32_t limit);
  IndexResult<uint64_t> manifests_owed_count();
  // This Mac's saves that the other devices do not have yet and that go out by themselves once the
  // authority answers: live files (never folders) whose current version is owed, leaving out
  // another Mac's upload listings and files held back by a lost race, a park or a refusal, which
  // the connection coming back does not send. One indexed count over the owed rows.
  IndexResult<uint64_t> saves_unpublished();
  // Clears the owed rows whose current row still has the published digest.
  IndexResult<uint64_t> manifests_published(const std::vector<std::pair<int64_t, Hash>>& published);
  // How many conflict copies this drive made, and the latest one's names; no tally reads as (0, "", "").
  IndexResult<conflict::Stats> conflict_stats() { return conflict::stats(conn_); }

  // --- Other Macs' uploads in progress ---

  IndexResult<std::optional<uploads::RemoteUpload>> remote_upload(int64_t id);
  // All listings by started_ms, then file id.
  IndexResult<std::vector<uploads::RemoteUpload>> remote_uploads();
  IndexResult<uploads::Reconciled> reconcile_uploads(const std::vector<uploads::Seen>& seen, int64_t now);
  // This Mac's own unpublished files of at least `min_size` still owed, among the first 5,000 owed
  // ids; and whether more were owed than looked through.
  IndexResult<std::pair<std::vector<uploads::UploadingHere>, bool>> uploading_here(int64_t min_size);

 protected:
  OutboxOps() = default;
  OutboxOps(OutboxOps&&) noexcept = default;
  // Holds no state of its own: the handle's state is IndexCore's, assigned once by Index.
  OutboxOps& operator=(OutboxOps&&) noexcept { return *this; }

 private:
  IndexResult<std::vector<int64_t>> owed_ids(int64_t above, int64_t up_to, uint32_t limit);
};

}  // namespace pelk::index
