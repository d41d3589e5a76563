/*
 * Carries one compaction from the ownership check to the index update. The order in run matters:
 * earlier holds are settled, then manifests and relocations are gathered, then the pack is held,
 * and compact_held does the work that needs the hold. Failures before the hold return at once;
 * after it, keep_hold decides whether run releases the pack or leaves it to settle. The hold in
 * the index is the state that outlives a crash, and the ask noted on it is what settle repeats.
 */
#include "daemon/core/durability/compact/run.h"

#include <set>
#include <vector>

#include "daemon/core/durability/compact/build.h"
#include "daemon/core/durability/compact/live_ranges.h"
#include "daemon/core/durability/compact/settle.h"
#include "daemon/core/index/blocks/pack_key.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/publication/manifest/sealing.h"
#include "platform/fault_point.h"

namespace pelk::compact {
namespace {

// The two vectors run in parallel, one entry per reference. The manifests show what is live, and
// the versions are what the authority is asked to switch.
struct Read {
  std::vector<manifest::CommittedRow> manifests;
  std::vector<Version> versions;
};

// One manifest that cannot be fetched or opened fails the whole read, because the live ranges it
// names would otherwise go uncounted and be left out of the new pack.
CompactResult<Read> read_manifests(Drive& drive, const std::vector<Reference>& references) {
  Read out;
  for (const Reference& ref : references) {
    const std::string at = ref.file_key + "@" + std::to_string(ref.version);
    auto sealed = drive.store.get(ref.manifest_key, kLargestManifest);
    if (!sealed) return Err(CompactError{CompactError::ManifestUnreadable{at + ": " + sealed.error().text()}});
    auto row = manifest::open_committed(drive.cipher, drive.prefix, ref.file_key, ref.version, sealed->bytes);
    if (!row) {
      return Err(CompactError{CompactError::ManifestUnreadable{at + " does not open under this drive's key"}});
    }
    out.manifests.push_back(std::move(*row));
    out.versions.emplace_back(ref.file_key, ref.version);
  }
  return out;
}

// Every relocation reachable from the packs the manifests name and from this pack, asking for the
// new packs of each answer in turn.
CompactResult<RelocationMap> gather(Drive& drive, const std::vector<manifest::CommittedRow>& manifests,
                                    const std::string& pack) {
  RelocationMap map;
  std::set<std::string> wanted{pack};
  for (const auto& row : manifests) wanted.insert(row.packs.begin(), row.packs.end());
  for (int asks = 0; !wanted.empty() && asks < kRelocationAsks; asks++) {
    std::vector<std::string> names(wanted.begin(), wanted.end());
    auto answer = drive.authority.relocations(names);
    if (!answer) return authority_failure(answer.error());
    // Every name asked for gets an entry, even with no relocations, so a pack already asked about
    // is not wanted again and a loop of relocations comes to an end.
    for (const std::string& name : names) map.try_emplace(name);
    wanted.clear();
    for (Relocation& r : *answer) {
      // new_pack is read before the next statement moves r into the map.
      if (!map.contains(r.new_pack)) wanted.insert(r.new_pack);
      map[r.old_pack].push_back(std::move(r));
    }
  }
  return map;
}

// Puts the hold and the claim in place with one call to retain::full. A hold already there has its
// new column cleared, and a claim already there keeps its earlier time.
CompactResult<void> hold(Drive& drive, const std::string& okey) {
  auto held = retain::full(drive.index.conn(), okey.c_str(), [&](sql::Conn& c) -> index::IndexResult<void> {
    PELK_TRY(c.run("INSERT INTO compaction_holds (okey) VALUES (?1) ON CONFLICT(okey) DO UPDATE SET new = NULL", okey));
    PELK_TRY(c.run("INSERT OR IGNORE INTO payload_claims (okey, at) VALUES (?1, ?2)", okey, drive.now_ms()));
    return {};
  });
  if (!held) return index_failure(held.error());
  return {};
}

// Both ranges are half-open, so touching is not overlapping: a moved {100, 50} covers [100, 150),
// which meets live bytes at 149 but not a range that starts at 150.
bool overlaps(const Range& moved, const LiveRange& live) {
  return moved.first < live.offset + live.sealed_len && live.offset < moved.first + moved.second;
}

// The reason to leave the pack when one of its ranges was already moved and a live range overlaps
// it: a version that reused the range still reads it here.
std::optional<std::string> already_moved(const RelocationMap& map, const std::string& pack,
                                         const std::vector<LiveRange>& live) {
  auto found = map.find(pack);
  if (found == map.end()) return std::nullopt;
  for (const Relocation& r : found->second) {
    for (const Range& moved : r.ranges) {
      for (const LiveRange& l : live) {
        if (overlaps(moved, l)) {
          return "a range of " + pack + " was already moved, to " + r.new_pack + "; a version that reused it keeps " +
                 pack;
        }
      }
    }
  }
  return std::nullopt;
}

// The steps between holding the pack and its switched answer. Answers the outcome, and whether the
// caller leaves the hold alone: after a failed switch it stays for settling to ask again, and after
// a switched answer the finishing steps have released it or left it for settling to finish.
struct Held {
  Outcome outcome;
  bool keep_hold = false;
};

// A return that gives only an outcome leaves keep_hold false, so the caller releases the pack. It
// is true only once the switch has been asked for and was not refused.
Held compact_held(Drive& drive, const std::string& pack, const std::string& okey, uint64_t live_threshold,
                  const Read& read, const RelocationMap& map) {
  auto needed = drive.index.needed_in(okey);
  if (!needed) return {CompactError{CompactError::Index{needed.error()}}};
  auto live = live_ranges(read.manifests, *needed, map, pack);
  if (!live) return {live.error()};
  if (auto reason = already_moved(map, pack, *live)) return {LeftAsIs{*reason}};
  uint64_t live_bytes = 0;
  for (const LiveRange& r : *live) live_bytes += r.sealed_len;
  // Reaching the threshold exactly still compacts: with a threshold of 1000, live ranges of 600
  // and 400 go on, and one more byte answers TooMuchLive.
  if (live_bytes > live_threshold) return {TooMuchLive{live_bytes}};
  auto built = build(drive.store, drive.cipher, drive.prefix, drive.device, pack, *live);
  if (!built) return {built.error()};

  auto workspace = outbox::workspace_pack_key(drive.prefix + built->name);
  if (!workspace) return {CompactError{CompactError::Authority{built->name + " is not a committed pack name"}}};
  // The new pack is stored before the switch is asked for, so no version is pointed at a pack
  // whose upload failed.
  if (auto put = drive.store.put(*workspace, built->bytes); !put) {
    return {CompactError{CompactError::Storage{put.error()}}};
  }
  // The same name, ranges and versions go into the index and to the authority, so settle can
  // repeat this very ask.
  const index::Asked asked{built->name, built->ranges, read.versions};
  if (auto noted = drive.index.note_compaction(okey, asked); !noted) {
    return {CompactError{CompactError::Index{noted.error()}}};
  }
  // A stop here leaves an ask on record that was never sent; the next settle sends it for the
  // first time.
  PELK_FAULT_POINT("compact.asked");
  auto answer = drive.authority.switch_pack(pack, built->name, built->ranges, read.versions);
  // A failed call does not tell whether the authority made the switch, so the hold stays and
  // settle asks again.
  if (!answer) return {CompactError{CompactError::Authority{answer.error()}}, true};
  if (!answer->switched()) return {LeftAsIs{*answer->refused}};
  Relocation relocation{pack, built->name, built->ranges};
  // Needs relocation whole, so it is moved into the outcome only afterwards.
  if (auto finished = finish_switched(drive, okey, relocation); !finished) return {finished.error(), true};
  return {Compacted{std::move(relocation), built->bytes.size()}, true};
}

}  // namespace

Outcome run(Drive& drive, const std::string& pack, uint64_t live_threshold) {
  if (!pack.starts_with(drive.own_packs())) return CompactError{CompactError::Foreign{pack}};
  // Settling first means the references read next already reflect switches that an interrupted
  // compaction had asked for.
  if (auto settled = settle(drive); !settled) return settled.error();
  auto references = drive.authority.references(pack);
  if (!references) return CompactError{CompactError::Authority{references.error()}};
  auto read = read_manifests(drive, *references);
  if (!read) return read.error();
  auto map = gather(drive, read->manifests, pack);
  if (!map) return map.error();

  const std::string okey = drive.prefix + pack;
  if (auto held = hold(drive, okey); !held) return held.error();
  Held done = compact_held(drive, pack, okey, live_threshold, *read, *map);
  if (done.keep_hold) return std::move(done.outcome);
  // If the release fails, its error replaces the outcome, even a plain LeftAsIs or TooMuchLive.
  if (auto released = drive.index.release_pack(okey); !released) {
    return CompactError{CompactError::Index{released.error()}};
  }
  return std::move(done.outcome);
}

}  // namespace pelk::compact
