// The records of held CHANGE_NOTIFY requests, kept per connection (the behaviour is the CHANGE_NOTIFY
// handler's): PendingNotify, one held request; NotifyMoves, how many namespace changes the
// connection has been told of and how far each directory open's watcher is up to date.
// Plain values; the connection guards them.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>

#include "smb/protocol/header.h"
#include "smb/server/state/file_id_hash.h"

namespace pelk::smb {

struct PendingNotify {
  // As the handler received it (after compound substitutions).
  Smb2Header header;
  // The AsyncId of the interim response.
  uint64_t async_id = 0;
  // The directory open watched.
  FileId file_id;
};

struct NotifyMoves {
  uint64_t moves = 0;
  std::unordered_map<FileId, uint64_t, FileIdHash> seen;
  // MessageIds a sync CANCEL named before any held request had them: a client may send CANCEL
  // right behind its CHANGE_NOTIFY, and the two run side by side. The newest few are kept; one
  // whose request never comes is pushed out by later ones.
  std::deque<uint64_t> cancelled_early;
  static constexpr size_t kCancelledEarlyKept = 64;
};

}  // namespace pelk::smb
