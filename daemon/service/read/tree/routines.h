// The routines other daemon operations share with the tree's: handing a browsed folder to the
// warm-heads worker, walking a folder's descendants, telling whether a save is still owed inside
// an item, and reading the actor record that ends the delete and rename requests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daemon/core/index/entries/entry.h"
#include "daemon/core/index/error.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/read/tree/open_files.h"
#include "daemon/service/serve/wire/wire_error.h"
#include "platform/result.h"

namespace pelk::tree {

// Sends the folder to the warm-heads worker when one was installed; never blocks and never
// fails: a worker that has gone is only logged.
void browsed(service::Daemon& drive, int64_t folder);

// Every descendant of the folder (the folder itself excluded): each folder's live children in the
// index's order, deeper folders after their siblings, last pushed first. The main index lock is
// taken once per folder, so other requests interleave with a long walk.
index::IndexResult<std::vector<index::FileEntry>> subtree(service::Daemon& drive, int64_t folder);

// The reason a copy of the item would not carry what a mount still owes it (a save in flight at or
// below it), none when nothing is owed, or the index error.
index::IndexResult<std::optional<std::string>> owed_under(service::Daemon& drive, OpenFiles& opens, int64_t item);

// The actor record from `position` on: u8 flags (bit 0 the version pair is meant, bit 1 the client
// holds the item open, bit 2 insist on that version, bit 3 passed on), u64 and u64 the last-seen
// version, the client's label, and the opening time in ms when 8 more bytes follow. No byte at all
// is an absent record: no version, no label, bits clear.
struct ActorRecord {
  uint8_t flags = 0;
  retain::Actor actor;
};
inline constexpr uint8_t kActorSeen = 0x01;
inline constexpr uint8_t kActorHolds = 0x02;
inline constexpr uint8_t kActorInsists = 0x04;
inline constexpr uint8_t kActorPassedOn = 0x08;
Result<ActorRecord, wire::WireError> actor(std::span<const uint8_t> body, size_t position);

// How the actor's last-seen version reads in refusals and log lines: "Some(7)" or "None".
std::string seen_text(const retain::Actor& actor);

}  // namespace pelk::tree
