// The read side of retention: what the trash lists, the versions of a file, and the bytes that
// retained items keep on this Mac.
//
// Thread-safety: functions take a connection used by the calling thread only; none writes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "daemon/core/index/error.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::retain {

// Every retained row counts this much on top of its blocks and streams.
inline constexpr uint64_t kRowAllowance = 4096;

// One item of the trash: a top-level retained row, carrying its group.
struct Retained {
  int64_t id = 0;
  std::string path;
  bool is_folder = false;
  RetainReason reason = RetainReason::Deleted;
  std::string actor;
  int64_t at = 0;       // unix milliseconds
  int64_t expires = 0;  // unix seconds
  std::optional<int64_t> replaced_by;
  bool conflict = false;
  std::optional<int64_t> copy;
  // A file's size, or the sum of the sizes of the files retained with a folder.
  int64_t size = 0;
  int64_t epoch = 0;
  // What purging it would free.
  uint64_t holds = 0;
  // An older generation that a save replaced, of a file that is still kept: on the drive, or
  // deleted whole and retained with its generations behind it. That file's versions show it.
  bool saved_version = false;
};

// One generation of a file: the live file itself, or a retained one it replaced.
struct Version {
  int64_t id = 0;
  int64_t size = 0;
  int64_t written = 0;    // mtime, unix milliseconds
  int64_t displaced = 0;  // the retained row's at, 0 for the current file
  int64_t expires = 0;    // unix seconds, 0 for the current file
  std::string actor;      // empty for the current file
  bool current = false;
};

// The bytes each retention group holds, by its top-level id. A block used by several groups is
// owned by the one with the smallest id; blocks a live file uses count for none.
index::IndexResult<std::map<int64_t, uint64_t>> held_by_group(sql::Conn& conn);
// The drive's total retained bytes, each block once.
index::IndexResult<uint64_t> retained_bytes(sql::Conn& conn);

}  // namespace pelk::retain
