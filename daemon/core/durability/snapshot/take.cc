/*
 * Takes one snapshot of a drive's index and publishes it to the store. take() gathers the process
 * gate and the index's locks, then take_locked() copies the index, seals the copy in memory,
 * uploads it, verifies it and only then swaps HEAD to name it. A pending record in the index is
 * written before the work starts and extended before the upload, so an interrupted take can be
 * reconciled by the next one. Old bodies are deleted last, once the new HEAD has been read back
 * and recorded.
 */
#include "daemon/core/durability/snapshot/take.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "daemon/core/cache/space.h"
#include "daemon/core/durability/snapshot/base.h"
#include "daemon/core/durability/snapshot/bookkeeping.h"
#include "daemon/core/durability/snapshot/copy.h"
#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/durability/snapshot/last_seen.h"
#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/durability/snapshot/random_bytes.h"
#include "daemon/core/durability/snapshot/retention.h"
#include "daemon/core/durability/snapshot/room.h"
#include "daemon/core/durability/snapshot/scavenge.h"
#include "daemon/core/durability/snapshot/snapshot_lock.h"
#include "daemon/core/durability/snapshot/verify_body.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/locks.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/core/index/turns.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "platform/fault_point.h"
#include "platform/files.h"

namespace pelk::snapshot {
namespace {

// One snapshot at a time across every drive of the process: each holds its whole image in memory.
std::mutex GATE;

// Borrows the string's memory without copying, so the string must outlive the span.
std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A file that cannot be examined counts as empty; an index without a -wal file thus needs room for
// the index alone.
uint64_t size_or_zero(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Room on the volume for the copy: the index and its log, above the floor.
SnapshotResult<cache::Reservation> reserve_room(const std::shared_ptr<cache::Space>& space,
                                                const std::string& index_path, const std::string& folder,
                                                uint64_t floor) {
  uint64_t needed = size_or_zero(index_path) + size_or_zero(sidecar(index_path, "-wal"));
  auto reserved = cache::Space::reserve(space, folder, needed, floor);
  if (reserved) return std::move(reserved).value();
  // The reported need includes the floor: a 40 MiB index with an 8 MiB log and a 100 MiB floor
  // gives needed = 48 MiB and a message asking for 148 MB.
  if (const auto* full = reserved.error().as<cache::CacheError::DiskFull>())
    return Err(SnapshotError::no_space(full->free, needed + floor, full->reserved));
  return Err(SnapshotError::io(IoError::other(reserved.error().text())));
}

// The take's own read-write connection to the live index: not opened through Index, so its
// transactions begin DEFERRED; it waits for the daemon's writers like they wait for each other.
SnapshotResult<sql::Conn> own_connection(const std::string& index_path) {
  auto conn = index::open_connection(index_path);
  if (!conn) return Err(SnapshotError::db(std::move(conn).error()));
  if (auto r = names::register_name_key(conn->raw()); !r) return Err(SnapshotError::db(r.error()));
  if (auto r = index::wait_for_the_writer_on(conn->raw()); !r)
    return Err(SnapshotError::index(index::IndexError(r.error())));
  return std::move(conn).value();
}

// Deletes a body this take uploaded but will not publish. Never changes the take's result.
void abandon(Store& store, sql::Conn& conn, const std::string& key) {
  // The body goes before its pending record. If removal fails, the early return keeps the record,
  // which is what tells the next take about the body.
  if (auto removed = store.remove(key); !removed) {
    std::string line = "pelkos: could not remove abandoned snapshot body " + key + ": " + removed.error().text() +
                       "; the next snapshot reconciles it\n";
    std::fputs(line.c_str(), stderr);
    return;
  }
  if (auto cleared = clear_pending(conn); !cleared) {
    std::string line = "pelkos: abandoned snapshot body " + key + " removed, but clearing its pending record failed: " +
                       cleared.error().text() + "\n";
    std::fputs(line.c_str(), stderr);
  }
}

// Creates the private work folder and copies the index into it; the folder goes whatever happens.
SnapshotResult<Copied> copy_privately(const std::string& index_path, const std::string& folder,
                                      const TakeOptions& options) {
  std::string work = sidecar(index_path, ".snapshot-work");
  // mkdir refuses an existing folder, so the caller must have scavenged any leftover first, under
  // the snapshot lock.
  if (::mkdir(work.c_str(), 0700) != 0) return Err(SnapshotError::io(IoError::last("mkdir " + work)));
  CopyWatch watch;
  watch.deadline = options.deadline;
  watch.wal_path = sidecar(index_path, "-wal");
  watch.wal_cap = options.wal_cap;
  watch.volume_path = folder;
  watch.floor = options.floor;
  watch.slot = std::make_shared<CancelSlot>();
  auto copied = copy_index(index_path, work, std::move(watch));
  // Runs before copied is examined, so a failed or cancelled copy is cleaned up as well; a success
  // already has its image in memory.
  remove_private(work, "a snapshot's plaintext copy");
  return copied;
}

// Deletes the bodies of the expired generations of the HEAD this take started from, in its order,
// stopping at the first failure.
void prune(Store& store, std::string_view prefix, const cipher::Cipher& cipher, const HeadState& before,
           const std::set<uint64_t>& gone, Taken& taken) {
  // Only a HEAD that was present lists generations; in any other state there is nothing to delete.
  const auto* present = std::get_if<Present>(&before);
  if (!present) return;
  for (const Generation& g : present->generations) {
    if (!gone.contains(g.generation)) continue;
    // If generations 3 and 4 are due and deleting 3 fails, prune_error names generation 3, pruned
    // stays 0 and 4 is not tried. The snapshot itself still counts as taken.
    if (auto r = store.remove(body_key(prefix, cipher, g.generation, g.id)); !r) {
      taken.prune_error = "generation " + std::to_string(g.generation) + ": " + r.error().text();
      return;
    }
    ++taken.pruned;
    PELK_FAULT_POINT("snapshot_take.pruned_one");
  }
}

// The take from its snapshot lock on, under the gate and the index's locks.
SnapshotResult<Taken> take_locked(const std::string& index_path, const std::string& folder,
                                  const std::shared_ptr<cache::Space>& space, const cipher::Cipher& cipher,
                                  Store& store, std::string_view prefix, uint64_t at, const TakeOptions& options) {
  Taken taken;
  // Must come before the scavenge: without the lock, the work folder found could belong to a take
  // that is still copying.
  PELK_ASSIGN(platform::FileLock held, lock(index_path));
  scavenge_copy(index_path, taken.notes);
  PELK_ASSIGN(cache::Reservation room, reserve_room(space, index_path, folder, options.floor));
  PELK_ASSIGN(sql::Conn conn, own_connection(index_path));

  PELK_ASSIGN(HeadState head, read_head(store, prefix, cipher));
  PELK_ASSIGN(std::optional<Pending> left, pending(conn));
  // Leftovers of an earlier take are settled before the lineage and the passed-over mark are read,
  // so the base is decided from the records as reconciling leaves them.
  if (left) PELK_TRY(reconcile(store, prefix, cipher, index_path, conn, head, *left, taken.notes));
  PELK_ASSIGN(std::optional<Lineage> descends, lineage(conn));
  PELK_ASSIGN(std::optional<PassedOver> mark, passed_over(conn));
  PELK_ASSIGN(Base base, decide_base(head, descends, mark, options.fork));
  if (base.note) taken.notes.push_back(*base.note);

  BodyId id{};
  if (auto r = random(id); !r) return Err(SnapshotError::io(std::move(r).error()));
  taken.generation = base.generation;
  taken.body_key = body_key(prefix, cipher, base.generation, id);
  taken.head_key = head_key(prefix, cipher);
  // Recorded before anything is copied or uploaded, so a crash from here on leaves the generation
  // and id needed to look for the body.
  PELK_TRY(record_pending(conn, base.generation, id, at));
  PELK_FAULT_POINT("snapshot_take.pending_recorded");

  auto copied = copy_privately(index_path, folder, options);
  // The plaintext copy is off the disk by now and the rest works from memory, so the reservation
  // is dropped before the slow upload.
  room = cache::Reservation();
  PELK_FAULT_POINT("snapshot_take.copied");
  if (!copied) {
    // Nothing has been uploaded yet, so the record can simply be cleared. If that fails too, it is
    // only logged, and the caller still gets the copy's own error.
    if (auto cleared = clear_pending(conn); !cleared) {
      std::string line = "pelkos: index snapshot failed: " + copied.error().text() +
                         "; clearing its pending generation " + std::to_string(base.generation) +
                         " also failed: " + cleared.error().text() + "; the next snapshot reconciles it\n";
      std::fputs(line.c_str(), stderr);
    }
    return std::move(copied).failure();
  }
  Copied& copy = *copied;
  taken.copy_time = copy.copy_time;
  taken.map_version = copy.map_version;
  taken.copied = copy.size;

  // Ties the sealed body to its generation and id; verify_body receives the same string through
  // SealedBody.
  std::string aad = body_aad(cipher, base.generation, id);
  if (auto r = cipher.seal_snapshot_in_place(bytes_of(aad), copy.body); !r)
    return Err(SnapshotError::io(std::move(r).error()));
  // Hash and size are taken after sealing in place, so they describe the bytes the store will
  // hold, whereas copy.size and copy.image_hash come from the copy step.
  Digest digest = cipher::block_hash(copy.body);
  taken.sealed = copy.body.size();
  PELK_FAULT_POINT("snapshot_take.sealed");
  PELK_TRY(record_sealed(conn, base.generation, digest, taken.sealed, copy.map_version, copy.refs));
  PELK_FAULT_POINT("snapshot_take.sealed_recorded");

  // A put that reports failure may still have stored the object, so the body is abandoned here
  // too; the store counts removing a missing object as success.
  if (auto r = store.put(taken.body_key, copy.body); !r) {
    abandon(store, conn, taken.body_key);
    return Err(SnapshotError::from_store(r.error()));
  }
  copy.body = Bytes();  // the sealed image is in the store now; verification downloads it again
  PELK_FAULT_POINT("snapshot_take.body_put");
  SealedBody sealed{taken.body_key, aad, taken.sealed, digest, copy.size, copy.image_hash};
  // Has to pass before HEAD is written, so that HEAD never comes to name a body that failed its
  // check.
  if (auto r = verify_body(store, cipher, sealed); !r) {
    abandon(store, conn, taken.body_key);
    return std::move(r).failure();
  }
  PELK_FAULT_POINT("snapshot_take.verified");

  Generation made{digest, base.parent, id, base.generation, at, taken.sealed};
  std::vector<Generation> list = base.start;
  list.push_back(made);
  // The new generation is appended before expiry is computed. If the start list is 3, 4, 5, the
  // new one is 6 and 3 expires, HEAD will list 4, 5, 6 while the body of 3 stays in place until
  // prune.
  std::set<uint64_t> gone = expired(list, at, made.generation);
  std::erase_if(list, [&](const Generation& g) { return gone.contains(g.generation); });

  Bytes record = encode_head(list);
  if (auto r = cipher.seal_snapshot_in_place(bytes_of(head_aad(cipher)), record); !r)
    return Err(SnapshotError::io(std::move(r).error()));
  // Succeeds only if HEAD still has the etag the base was decided on, or, without an etag, if no
  // HEAD exists. On Conflict HEAD was not replaced, so this take's body is named nowhere and can
  // go.
  if (auto r = store.put_if(taken.head_key, record, base.etag); !r) {
    if (r.error().kind == StoreError::Kind::Conflict) abandon(store, conn, taken.body_key);
    // Any other failure may have written HEAD: the pending row lets the next take decide.
    return Err(SnapshotError::from_store(r.error()));
  }
  PELK_FAULT_POINT("snapshot_take.head_put");

  PELK_ASSIGN(HeadState after, read_head(store, prefix, cipher));
  const auto* now = std::get_if<Present>(&after);
  // The new generation was pushed last, so it must come back as the last entry and equal in every
  // compared field. A mismatch returns before the bookkeeping and the pruning, leaving the older
  // bodies alone.
  if (!now || now->generations.back() != made)
    return Err(SnapshotError::diverged("HEAD does not name generation " + std::to_string(made.generation) +
                                       " right after publishing it"));
  PELK_TRY(finish(conn, now->generations, made, copy.map_version));
  PELK_FAULT_POINT("snapshot_take.finished");
  write_last_seen(index_path, digest, made.generation);
  PELK_FAULT_POINT("snapshot_take.last_seen");

  // Works from the HEAD read at the start, because the new one no longer lists the expired
  // generations. Deleting them any earlier would leave a published HEAD naming bodies that are
  // gone.
  prune(store, prefix, cipher, head, gone, taken);
  return taken;
}

}  // namespace

SnapshotResult<Taken> take(const std::string& index_path, const cipher::Cipher& cipher, Store& store,
                           std::string_view prefix, uint64_t at, const TakeOptions& options) {
  std::string folder = platform::folder_of(index_path);
  auto space = cache::Space::of(folder);
  if (!space) return Err(SnapshotError::io(std::move(space).error()));
  // Order matters: gate, lifecycle lock, writer lock, then the snapshot lock inside take_locked.
  // The guards are locals, so they are held for the whole take and released in reverse order on
  // every return.
  std::lock_guard gate(GATE);
  auto lifecycle = index::lifecycle_lock(index_path, false);
  if (!lifecycle) return Err(SnapshotError::index(std::move(lifecycle).error()));
  auto writer = index::writer_lock(index_path);
  if (!writer) return Err(SnapshotError::index(std::move(writer).error()));
  return take_locked(index_path, folder, *space, cipher, store, prefix, at, options);
}

}  // namespace pelk::snapshot
