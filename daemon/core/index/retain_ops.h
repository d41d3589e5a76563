// RetainOps: Index member functions on retention: the trash and the versions of a file, expiry,
// restores and purges, and the deletes and renames that retain what they displace.
//
// Every operation runs on the handle's connection under the drive's index lock held by the caller.
// Those that change the retention store run as full-durability transactions, so what they answer
// is on disk when they return.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daemon/core/index/index_core.h"
#include "daemon/core/index/retain/change.h"
#include "daemon/core/index/retain/expiry.h"
#include "daemon/core/index/retain/listing.h"
#include "daemon/core/index/retain/restore.h"
#include "daemon/core/index/retain/retain.h"

namespace pelk::index {

class RetainOps : public virtual IndexCore {
 public:
  // --- The trash and versions ---

  // Top-level retained items at or below `filter` ("/" for all), newest retention first.
  IndexResult<std::vector<retain::Retained>> retained(std::string_view filter);
  // The live file at `path` and the retained generations it replaced, current first, then newest
  // retention first. None when no live item is there; IsADirectory for a folder.
  IndexResult<std::optional<std::vector<retain::Version>>> versions(std::string_view path);
  IndexResult<uint64_t> retained_bytes() { return retain::retained_bytes(conn_); }
  // The stored path of a retained row and what replaced it (or its folder); none when not retained.
  IndexResult<std::optional<std::pair<std::string, std::optional<int64_t>>>> retained_origin(int64_t id);
  // Whether the file was renamed aside within the save-link window.
  IndexResult<bool> renamed_aside(int64_t id);

  // --- Expiry ---

  // One pass at `now_secs`; with a limit, also reports whether the retained bytes exceed it.
  IndexResult<retain::Expiry> expire_retained(int64_t now_secs, std::optional<uint64_t> limit);

  // --- Restores and purges ---

  // None when the id is not a top-level retained item.
  IndexResult<std::optional<retain::RestoreOutcome>> restore(int64_t id, std::string_view label);
  IndexResult<std::optional<retain::RestoreOutcome>> restore_as_current(int64_t id, std::string_view label);
  IndexResult<std::optional<retain::RestoreOutcome>> restore_to(int64_t id, std::string_view label,
                                                                std::string_view destination, bool replace);
  // (stored path, files rows removed), or none when the id is not a top-level retained item.
  IndexResult<std::optional<std::pair<std::string, uint64_t>>> purge(int64_t id);

  // --- Deletes and renames ---

  IndexResult<retain::Change> remove_retaining(int64_t id, bool only_if_empty, const retain::Actor& actor);
  IndexResult<retain::Change> rename_retaining(int64_t id, int64_t folder, std::string_view name,
                                               const retain::Actor& actor);

 protected:
  RetainOps() = default;
  RetainOps(RetainOps&&) noexcept = default;
  // Holds no state of its own: the handle's state is IndexCore's, assigned once by Index.
  RetainOps& operator=(RetainOps&&) noexcept { return *this; }
};

}  // namespace pelk::index
