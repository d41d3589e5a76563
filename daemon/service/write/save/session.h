// Staging sessions: the daemon's record of one save in progress, staged in pieces under an id the
// adapter (or the daemon itself) chose, and the per-drive table of them.
//
// Thread-safety: the table is behind its own lock, each session behind its own. Where both are
// held, the table's is taken first; the table's lock is never held across staging or index work.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "daemon/core/index/blocks/staging.h"
#include "daemon/core/sealing/chunk/block.h"
#include "platform/files.h"

namespace pelk::service {

using SessionClock = std::chrono::steady_clock;

struct SessionState {
  std::optional<index::StagedStamp> stamp;  // size and mtime, recorded in the index with its claims
  std::vector<chunk::Block> blocks;         // staged so far, contiguous from offset 0
  std::optional<std::string> path;          // canonical path; none when it is not UTF-8
  SessionClock::time_point touched{};
  int32_t dev = 0;
  uint64_t ino = 0;
  platform::Fd file;  // the staged file, read-only, open for the session's life
  bool retired = false;

  // The end of the last staged block, 0 when nothing is staged.
  uint64_t staged_end() const { return blocks.empty() ? 0 : blocks.back().offset + blocks.back().len; }
};

struct StagingSession {
  std::mutex lock;
  SessionState state;
};

struct SessionTable {
  std::mutex lock;
  std::unordered_map<uint64_t, std::shared_ptr<StagingSession>> sessions;
};

// "0x1f": how session ids are written in messages.
std::string session_hex(uint64_t id);

// The canonical path of a staged file as its session keeps it: none when it is not UTF-8, since
// the index records it as text and a session without one is released, never kept.
std::optional<std::string> session_path(const std::string& canonical);

// The staged end of a block map.
uint64_t end_of(const std::vector<chunk::Block>& blocks);

}  // namespace pelk::service
