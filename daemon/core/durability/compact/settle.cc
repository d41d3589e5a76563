/*
 * Finishes or drops the holds found in the index. The first error ends settle with the remaining
 * packs still held, so a later call takes them up again; run uses finish_switched directly after a
 * switch of its own.
 */
#include "daemon/core/durability/compact/settle.h"

namespace pelk::compact {

// The release comes last: if an earlier step fails the hold and its ask remain, and the next
// settle goes through all the steps again.
CompactResult<void> finish_switched(Drive& drive, const std::string& okey, const Relocation& relocation) {
  if (auto moved = drive.index.relocate(drive.prefix, relocation, true); !moved) return index_failure(moved.error());
  if (auto left = drive.index.leave_pack(okey); !left) return index_failure(left.error());
  if (auto released = drive.index.release_pack(okey); !released) return index_failure(released.error());
  return {};
}

CompactResult<void> settle(Drive& drive) {
  auto held = drive.index.held_packs(drive.own_keys());
  if (!held) return index_failure(held.error());
  for (const index::HeldPack& pack : *held) {
    if (!pack.asked) {
      if (auto released = drive.index.release_pack(pack.okey); !released) return index_failure(released.error());
      continue;
    }
    const index::Asked& asked = *pack.asked;
    // Undoes the prefix run put in front of the pack's name, since the authority knows packs
    // without it.
    const std::string name = pack.okey.substr(drive.prefix.size());
    auto answer = drive.authority.switch_pack(name, asked.new_pack, asked.ranges, asked.versions);
    if (!answer) return authority_failure(answer.error());
    if (!answer->switched()) {
      if (auto released = drive.index.release_pack(pack.okey); !released) return index_failure(released.error());
      continue;
    }
    PELK_TRY(finish_switched(drive, pack.okey, Relocation{name, asked.new_pack, asked.ranges}));
  }
  return {};
}

}  // namespace pelk::compact
