// Taking back the file a lost save created. A CREATE through a share makes the file on the drive at
// once, empty, so that the client can write into it; when its save is then known never to finish
// (a write refused, the connection or the run gone before the CLOSE was answered, the commit
// refused), that empty file would stand on the drive for a save that never happened. It is
// deleted into the drive's Trash (a mount may not destroy what it deletes), insisting on the
// version the create made: a file another writer has saved into since keeps what it holds.
//
// Thread-safety: any threads; the work runs as a task on the parts' runtime.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <asio/awaitable.hpp>

#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/scratch/scratch.h"

namespace pelk::smb::adapter {

// Deletes file `id` (named `name` in the lines) from the drive when it still holds the version
// `created_at` its creating open made. A delete the drive cannot
// answer now (its disk full, its daemon gone) is asked again, waiting 1, 2, 4 ... 60 s, for about
// half an hour on the link's clock. Every outcome but a file already gone is said.
asio::awaitable<void> take_back_creation(std::shared_ptr<Daemon> link, uint64_t id, uint64_t created_at,
                                         std::string name);
// The same, detached on the parts' runtime (nothing without one).
void spawn_take_back(const SaveParts& parts, uint64_t id, uint64_t created_at, std::string name);
// The same for a file known only by its folder and name: a run ended between asking the drive to
// create it and learning its id. The file found there is taken back only while it still holds the
// version a create makes; none found, the create never happened. Detached on the parts' runtime.
void spawn_take_back_by_name(const SaveParts& parts, uint64_t parent, std::string name);

// What a share does with a copy parked with its outcome known: the board lists it as a save the
// drive does not have, and when its open created the file and nothing of it landed since, the
// file is taken back.
std::function<void(const Scratch& copy, const std::string& slot, uint64_t size)> on_parked_copy(SaveParts parts);

}  // namespace pelk::smb::adapter
