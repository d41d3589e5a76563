/*
 * Decides which generation number, parent, starting list and expected etag a publish gets.
 * decide_base compares the HEAD state with the index's lineage case by case, and above turns an
 * accepted case into a Base. The order of the cases matters, as later ones rely on what earlier
 * ones ruled out.
 */
#include "daemon/core/durability/snapshot/base.h"

namespace pelk::snapshot {
namespace {

SnapshotResult<Base> above(uint64_t below, const Digest& parent, std::vector<Generation> start,
                           std::optional<std::string> etag, std::optional<std::string> note) {
  // The check comes before the addition, so the number cannot pass kMaxGeneration: below 7 gives
  // 8, below kMaxGeneration gives an error.
  if (below >= kMaxGeneration) return Err(SnapshotError::exhausted());
  return Base{below + 1, parent, std::move(start), std::move(etag), std::move(note)};
}

std::string fork_note(uint64_t last) {
  return "forking: publishing over generation " + std::to_string(last) + ", which this index does not descend from";
}

}  // namespace

std::string history_lost_note(uint64_t g) {
  return "the backend has no snapshot HEAD although this index descends from generation " + std::to_string(g) +
         ": its snapshot history was deleted; publishing generation " + std::to_string(g + 1) + " as a new root";
}

SnapshotResult<Base> decide_base(const HeadState& head, const std::optional<Lineage>& lineage,
                                 const std::optional<PassedOver>& passed_over, bool fork) {
  // Comes first, so forking cannot get past a HEAD that does not read.
  if (const auto* u = std::get_if<Unreadable>(&head)) return Err(SnapshotError::head_unreadable(u->reason));
  if (std::holds_alternative<Absent>(head)) {
    if (!lineage) return above(0, Digest{}, {}, std::nullopt, std::nullopt);
    uint64_t g = lineage->generation;
    // Counting goes on from the lineage, so generation 12 is followed by 13 and not by 1, with the
    // old digest still as parent.
    return above(g, lineage->digest, {}, std::nullopt, history_lost_note(g));
  }
  const Present& present = std::get<Present>(head);
  // back needs a non-empty list; the last entry is taken as the newest.
  const Generation& last = present.generations.back();
  if (!lineage) {
    if (!fork) return Err(SnapshotError::foreign_lineage(last.generation));
    return above(last.generation, last.digest, present.generations, present.etag, fork_note(last.generation));
  }
  uint64_t g = lineage->generation;
  // Number and digest must both match: a lineage at 5 whose digest differs from HEAD's 5 fails
  // this test and the next two, and ends in stale_fork(5, 5) or, when asked for, in a fork.
  if (g == last.generation && lineage->digest == last.digest)
    return above(g, lineage->digest, present.generations, present.etag, std::nullopt);
  if (g > last.generation)
    return above(g, lineage->digest, present.generations, present.etag,
                 "the backend's snapshot HEAD names generation " + std::to_string(last.generation) +
                     " as newest, but this index published " + std::to_string(g) +
                     ": the backend was rolled back; publishing " + std::to_string(g + 1) +
                     " on top of this index's lineage");
  // A restore that could not use the newest bodies installed an older one and marked the newest
  // entry it passed over; while HEAD still ends there, this index supersedes those generations.
  if (g < last.generation && passed_over && passed_over->generation == last.generation &&
      passed_over->digest == last.digest)
    return above(last.generation, last.digest, present.generations, present.etag,
                 "this index was restored from generation " + std::to_string(g) +
                     " because the restore passed over the generations up to " + std::to_string(last.generation) +
                     ": publishing " + std::to_string(last.generation + 1) + " supersedes them");
  if (!fork) return Err(SnapshotError::stale_fork(g, last.generation));
  return above(last.generation, last.digest, present.generations, present.etag, fork_note(last.generation));
}

}  // namespace pelk::snapshot
