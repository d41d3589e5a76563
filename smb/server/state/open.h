// Open: one FileId of a tree, made by CREATE: what was opened, the backend's handle (taken out
// when the open is closed), the access granted and the open's flags. Shared by SharedOpen behind
// an asynchronous read-write lock; that lock is the one lock held across the open's backend calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "smb/protocol/messages/file_id.h"
#include "smb/protocol/path.h"
#include "smb/server/backend/handle.h"
#include "smb/server/runtime/async_locked.h"
#include "smb/server/state/bounded_count.h"
#include "smb/server/state/dir_cursor.h"

namespace pelk::smb {

// FILE_DELETE_ON_CLOSE in the create options.
inline constexpr uint32_t kFileDeleteOnClose = 0x00001000;

struct Open {
  SmbPath path;
  // Enumeration state of QUERY_DIRECTORY; none at CREATE.
  std::optional<DirCursor> dir_cursor;
  FileId file_id;
  // Null once the open is closed.
  std::unique_ptr<Handle> handle;
  // Access mask granted, generic rights mapped to file rights.
  uint32_t granted = 0;
  // Asked for a write-type access on a writable tree.
  bool writable = false;
  bool is_directory = false;
  bool delete_on_close = false;
  // Its place among its session's opens, given back when the record goes.
  std::optional<BoundedCount::Permit> counted;
  // Its place among the server's opens (OpenBudget), given back the same way.
  std::optional<BoundedCount::Permit> budgeted;
};

using SharedOpen = std::shared_ptr<AsyncRwLocked<Open>>;

inline SharedOpen make_open(Open open) { return std::make_shared<AsyncRwLocked<Open>>(std::move(open)); }

}  // namespace pelk::smb
