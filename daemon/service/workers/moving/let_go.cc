/*
 * Takes a drive's missing old disk out of its storage record, after a chain of checks that can
 * each end in a refusal. A move must be recorded, it must go to the named destination, its source
 * must be away, and no unsent save may wait there. Then the index is compared with the attached
 * stores to find the lost blocks; these are dropped, and any that a save still keeps stop the
 * request. Only after that is the record changed, the stores reattached and the pinned files
 * warmed.
 */
#include "daemon/service/workers/moving/let_go.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/hand.h"
#include "daemon/core/stores/storage.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/workers/moving/reattach.h"
#include "daemon/service/workers/moving/wake.h"
#include "daemon/service/read/pins/warm.h"
#include "daemon/service/read/tree/connections.h"

namespace pelk::service::moving {
namespace {

inline constexpr uint32_t kRecentPage = 4096;
inline constexpr size_t kHeldChunk = 1024;

// Rounds up to whole MiB, so a nonzero size never reads as zero: 10 bytes give 1, and 1048577 give
// 2.
uint64_t mb_up(uint64_t bytes) { return (bytes + 1048575) / 1048576; }

// Purely textual, with no look at the disk. The second comparison adds a slash to both sides, so
// `/Volumes/Old` and `/Volumes/Old/` match: both normalize to `/Volumes/Old/`.
bool same_path(const std::string& a, const std::string& b) {
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal() ||
         std::filesystem::path(a + "/").lexically_normal() == std::filesystem::path(b + "/").lexically_normal();
}

}  // namespace

Result<WaitingSaves, std::string> waiting_on_missing_disk(const std::shared_ptr<Daemon>& drive) {
  return away::waiting_saves(*drive);
}

Result<std::optional<Refusal>, std::string> let_go(const std::shared_ptr<Daemon>& drive, const std::string& destination,
                                                   const CountWaitingSaves& waiting) {
  auto storage = stores::Storage::read(drive->root);
  if (!storage.ok()) return Err(storage.error().text);
  if (!storage->previous) return std::optional<Refusal>(Refusal{"This drive's offline files aren't moving.", ""});
  const stores::volume::Named previous = *storage->previous;
  const std::string name = previous.name.empty() ? "The disk" : previous.name;

  bool source_away = false;
  std::optional<std::string> target_path;
  {
    std::lock_guard<std::mutex> lock(drive->cache->mu);
    const stores::Stores& set = drive->cache->stores;
    if (set.disk) target_path = set.disk->volume ? set.disk->volume->found.mount.path : std::string();
    source_away = set.previous_state == stores::PreviousState::Away;
  }
  // With no disk set, the files are going to the Mac, which the request names by an empty
  // destination.
  const bool same_target = target_path ? same_path(*target_path, destination) : destination.empty();
  if (!same_target) {
    return std::optional<Refusal>(Refusal{"This drive's offline files are moving somewhere else.",
                                          "Pick the disk they're moving to, then let go of the old one."});
  }
  if (!source_away) return std::optional<Refusal>(Refusal{name + " is connected, so the move finishes by itself.", ""});

  auto saves = waiting(drive);
  if (!saves.ok()) return Err(saves.error());
  if (saves->files > 0) {
    say(drive->label + ": letting go of the disk this drive is moving off was refused: " + std::to_string(saves->files) +
        " file(s) (" + std::to_string(mb_up(saves->bytes)) + " MB) of saves on it have not uploaded");
    return std::optional<Refusal>(Refusal{name + " holds the only copy of " + std::to_string(saves->files) + " file" +
                                              (saves->files == 1 ? "" : "s") + " that hasn't uploaded yet.",
                                          "Plug in " + name + " to finish moving."});
  }

  // The resident blocks no attached store holds: they were on the missing disk.
  std::vector<stores::mover::Entry> lost;
  std::optional<index::StampCursor> cursor = index::recent_start();
  while (cursor) {
    index::RecentPage page;
    {
      // The index handle ends with this inner block, before the cache lock below is taken, so the
      // two are not held together.
      tree::Asked ix = tree::main_of(*drive);
      auto got = ix->recent_page(*cursor, kRecentPage);
      if (!got.ok()) return Err(got.error().display());
      page = std::move(*got);
    }
    std::lock_guard<std::mutex> lock(drive->cache->mu);
    for (const auto& row : page.rows) {
      if (!drive->cache->stores.locate(row.hash).ok()) lost.push_back({row.hash, row.len});
    }
    cursor = page.next;
  }
  cache::CacheHand hand(*drive->cache);
  // This comes before the check for held blocks, so a refusal below leaves the lost blocks dropped
  // while the record still names the disk; a repeated request walks the index again.
  auto dropped = hand.drop_damaged(lost);
  if (!dropped.ok()) return Err(dropped.error().described());

  // What the index still keeps after the drop is held by a save in progress. A block a released
  // save staged and never sent stays known, since nothing could fetch it again, but nothing keeps
  // it: it holds the disk no more.
  uint64_t held = 0;
  for (size_t from = 0; from < lost.size(); from += kHeldChunk) {
    tree::Asked ix = tree::main_of(*drive);
    for (size_t i = from; i < std::min(lost.size(), from + kHeldChunk); ++i) {
      auto h = ix->held(lost[i].hash);
      // A failed lookup counts as held, so an index error leads to waiting and not to letting go.
      if (!h.ok() || (h->has_value() && (*h)->kept)) ++held;
    }
  }
  if (held > 0) {
    say(drive->label + ": letting go of the disk this drive is moving off waits: " + std::to_string(held) +
        " block(s) on it are still being saved");
    return std::optional<Refusal>(Refusal{"Some offline files on " + name + " are still being saved.",
                                          "Try again in a minute."});
  }

  // The update names the disk that was read at the start, with nullopt for the Mac's id. A false
  // result is taken to mean that the move has changed since, and ends in a refusal.
  auto wrote = stores::Storage::update(drive->root, stores::change::retire_previous(
                                                   storage->previous_is_mac() ? std::nullopt : std::optional(previous.id),
                                                   previous.name));
  if (!wrote.ok()) return Err(wrote.error().text);
  if (!*wrote) return std::optional<Refusal>(Refusal{"This drive's offline files started moving somewhere else.", ""});
  say(drive->label + ": let go of the disk this drive was moving off, which is not connected: " +
      std::to_string(lost.size()) + " block(s) (" + std::to_string(mb_up(*dropped)) +
      " MB) of cache on it are forgotten and download again when read");
  (void)reattach(*drive);
  std::vector<int64_t> pinned;
  {
    tree::Asked ix = tree::main_of(*drive);
    auto items = ix->pinned_items();
    // A failed read of the pins only leaves the list empty: the disk is already let go, so the
    // request still succeeds.
    if (items.ok()) {
      for (const auto& item : *items) {
        if (!item.dir) pinned.push_back(item.id);
      }
    }
  }
  pelk::pins::warm_all(drive, pinned);
  nudge();
  return std::optional<Refusal>();
}

}  // namespace pelk::service::moving
