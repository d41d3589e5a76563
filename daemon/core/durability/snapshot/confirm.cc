/*
 * Compares the generation and digest recorded in the index with the last entry of the store's
 * HEAD, and probes that generation's body only when both agree. Local checks come first, so an
 * index without a lineage returns before the store is asked. A rollback or a missing HEAD or body
 * is reported as diverged, a competing publication as a stale fork.
 */
#include "daemon/core/durability/snapshot/confirm.h"

#include "daemon/core/durability/snapshot/bookkeeping.h"
#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/index/locks.h"
#include "daemon/core/index/names/name_key.h"

namespace pelk::snapshot {

SnapshotResult<std::optional<uint64_t>> confirm(const std::string& index_path, const cipher::Cipher& cipher,
                                                Store& store, std::string_view prefix) {
  // Declared before the connection, so it is destroyed after the connection is closed.
  auto lifecycle = index::lifecycle_lock(index_path, false);
  if (!lifecycle) return Err(SnapshotError::index(std::move(lifecycle).error()));
  auto conn = sql::Conn::open(index_path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!conn) return Err(SnapshotError::db(std::move(conn).error()));
  if (auto r = names::register_name_key(conn->raw()); !r) return Err(SnapshotError::db(r.error()));

  PELK_ASSIGN(std::optional<Lineage> descends, lineage(*conn));
  if (!descends) return std::optional<uint64_t>{};
  uint64_t g = descends->generation;

  PELK_ASSIGN(HeadState head, read_head(store, prefix, cipher));
  if (std::holds_alternative<Absent>(head))
    return Err(SnapshotError::diverged("HEAD is gone; this index last published generation " + std::to_string(g)));
  if (const auto* u = std::get_if<Unreadable>(&head)) return Err(SnapshotError::head_unreadable(u->reason));
  const Generation& last = std::get<Present>(head).generations.back();
  if (last.generation < g)
    return Err(SnapshotError::diverged("HEAD was rolled back to generation " + std::to_string(last.generation) +
                                       "; this index descends from " + std::to_string(g)));
  // The digest matters as well: two indexes may both have published a generation 6, and the number
  // alone would not tell them apart.
  if (last.generation != g || last.digest != descends->digest) {
    // Restored past newer generations that HEAD still ends with: the next take supersedes them.
    PELK_ASSIGN(std::optional<PassedOver> mark, passed_over(*conn));
    // With lineage 5 and HEAD ending at 7, only a mark for 7 with the same digest passes; a mark
    // for 6 means HEAD has moved on since the restore.
    if (last.generation > g && mark && mark->generation == last.generation && mark->digest == last.digest)
      return std::optional<uint64_t>{};
    return Err(SnapshotError::stale_fork(g, last.generation));
  }

  // Here `last` equals the lineage, so one byte of its body is enough to show that it can be read.
  auto probe = store.get_range(body_key(prefix, cipher, last.generation, last.id), 0, 1);
  if (!probe) {
    if (probe.error().kind == StoreError::Kind::Missing || probe.error().kind == StoreError::Kind::Content)
      return Err(SnapshotError::diverged("generation " + std::to_string(g) + "'s body is gone though HEAD names it"));
    return Err(SnapshotError::from_store(probe.error()));
  }
  return std::optional<uint64_t>{g};
}

}  // namespace pelk::snapshot
