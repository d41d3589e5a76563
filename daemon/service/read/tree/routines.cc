/*
 * Holds helpers that combine the drive's index, its open-file table and its log. The walk and the
 * owed-save check take the main index lock themselves, so a caller must not already hold it. The
 * actor record is parsed from raw bytes without touching the drive.
 */
#include "daemon/service/read/tree/routines.h"

#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/tree/connections.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::tree {

void browsed(service::Daemon& drive, int64_t folder) {
  const std::function<bool(int64_t)>* send = drive.warm_heads.sender();
  // Both a missing sender and an empty std::function are checked, since calling an empty one
  // throws.
  if (!send || !*send) return;
  if (!(*send)(folder)) {
    service::say("pelkos-daemon: " + drive.label + ": warm-heads: folder " + std::to_string(folder) +
                 " was browsed but the warm-heads thread is gone, so its clips stay cold");
  }
}

index::IndexResult<std::vector<index::FileEntry>> subtree(service::Daemon& drive, int64_t folder) {
  std::vector<index::FileEntry> found;
  std::vector<int64_t> stack = {folder};
  while (!stack.empty()) {
    int64_t next = stack.back();
    stack.pop_back();
    std::vector<index::FileEntry> children;
    {
      // The lock is released before the next folder is read, so the result is not a snapshot:
      // items moved during the walk can be missed or found twice.
      Asked ix = main_of(drive);
      PELK_ASSIGN(children, ix->children(next));
    }
    for (index::FileEntry& child : children) {
      // The id is read before the move on the next line leaves the child without its contents.
      if (child.dir) stack.push_back(child.id);
      found.push_back(std::move(child));
    }
  }
  return found;
}

index::IndexResult<std::optional<std::string>> owed_under(service::Daemon& drive, OpenFiles& opens, int64_t item) {
  std::vector<int64_t> saving = opens.saving(drive);
  // With no save in flight the index lock is never taken.
  if (saving.empty()) return std::optional<std::string>();
  Asked ix = main_of(drive);
  PELK_ASSIGN(std::optional<std::string> path, ix->live_path_of(item));
  if (!path) return std::optional<std::string>();
  for (int64_t file : saving) {
    PELK_ASSIGN(std::optional<std::string> saving_path, ix->live_path_of(file));
    if (!saving_path) continue;
    // The slash test keeps matches to whole path components: "/Docs" covers "/Docs/draft.txt" but
    // not "/Docs2/draft.txt". The root needs its own case, because in "/a" the character after "/"
    // is not another slash.
    bool inside = *saving_path == *path || *path == "/" ||
                  (saving_path->size() > path->size() && saving_path->compare(0, path->size(), *path) == 0 &&
                   (*saving_path)[path->size()] == '/');
    if (!inside) continue;
    service::say("pelkos-daemon: " + drive.label + ": refused a copy of " + *path +
                 " as metadata: a mount still owes a save of " + *saving_path);
    return std::optional<std::string>(*saving_path +
                                      " has a save still owed to the drive, so its content is not on the drive yet");
  }
  return std::optional<std::string>();
}

Result<ActorRecord, wire::WireError> actor(std::span<const uint8_t> body, size_t position) {
  ActorRecord record;
  // Once one byte is present, everything through the label must be there, or the read error is
  // returned.
  if (position >= body.size()) return record;
  wire::Body in(body.subspan(position));
  PELK_ASSIGN(record.flags, in.u8());
  PELK_ASSIGN(uint64_t seen_id, in.u64());
  PELK_ASSIGN(uint64_t seen_generation, in.u64());
  PELK_ASSIGN(std::string_view label, in.str());
  uint64_t opened = 0;
  if (in.left() >= 8) {
    PELK_ASSIGN(opened, in.u64());
  }
  record.actor.label = std::string(label);
  if (record.flags & kActorSeen) {
    record.actor.seen = retain::SeenVersion{static_cast<int64_t>(seen_id), static_cast<int64_t>(seen_generation)};
  }
  record.actor.opened_ms = static_cast<int64_t>(opened);
  record.actor.deletion_hint = (record.flags & kActorHolds) != 0;
  record.actor.must_match = (record.flags & kActorInsists) != 0;
  record.actor.never_replace = (record.flags & kActorPassedOn) != 0;
  return record;
}

std::string seen_text(const retain::Actor& actor) {
  if (!actor.seen) return "None";
  return "Some(" + std::to_string(actor.seen->id) + ")";
}

}  // namespace pelk::tree
