// Installing a staged block map as a file's new version: where the map goes, the map check, and
// the helpers the installs and other writers share inside a caller's transaction. An install in
// steps records itself in `installing` so a crash part-way is unwound, and one sealed with the
// whole map written is published, at the next start.
//
// Thread-safety: plain values and functions on a connection used by the calling thread only. The
// step-row limit is per thread; the longest-step record is process-wide and atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "daemon/core/sealing/chunk/block.h"
#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

struct Install {
  struct Path { std::string path; };
  struct Child { int64_t folder = 0; std::string name; };
  struct Item { int64_t id = 0; uint64_t version = 0; };
  struct ConflictCopy { int64_t folder = 0; std::string name; std::string label; };
  struct Retained { int64_t of = 0; std::string actor; };
  std::variant<Path, Child, Item, ConflictCopy, Retained> where;

  // The install's description for messages.
  std::string describe() const;
};

struct Installed {
  int64_t id = 0;
  std::string path;  // empty when it cannot be built
  uint64_t generation = 0;
  bool operator==(const Installed&) const = default;
};

// Asked with a running count of rows worked; answering false stops the install.
using Progress = std::function<bool(uint64_t)>;

// One install of a group that commits together (BlockOps::install_together); the pointed-to values
// outlive the call.
struct TogetherInstall {
  const Install* target = nullptr;
  uint64_t size = 0;
  const std::vector<chunk::Block>* blocks = nullptr;
  std::optional<uint64_t> session;
  const Progress* progress = nullptr;
};

// One entry of a recovery at open.
struct Recovered {
  bool published = false;
  int64_t id = 0;
  uint64_t value = 0;  // the new generation when published, the rows removed when unwound
  bool operator==(const Recovered&) const = default;
};

// The most block rows one step writes (per thread; tests lower it).
inline constexpr uint64_t kStepRows = 50000;
uint64_t step_rows();
void set_step_rows(uint64_t rows);
// The longest step any install in this process held the write lock, in microseconds.
extern std::atomic<uint64_t> STEP_MAX_US;

// Maps of this many blocks or more install with a 128 MB page cache.
inline constexpr size_t kBigMap = 16384;

// BadMap (description, "has a gap or overlap" / "does not cover the file size") unless the blocks
// tile [0, size).
IndexResult<void> check_map(const std::string& description, uint64_t size, const std::vector<chunk::Block>& blocks);

// Inside the caller's transaction: the live file of that name under the folder gets the size and
// `now` as mtime; with no such row a new file row is made and linked to a save that left the name.
IndexResult<int64_t> child_install(sql::Conn& conn, int64_t folder, const std::string& name, uint64_t size,
                                   int64_t now_ms);
// Inside the caller's transaction: size and mtime onto the file, its installing row removed, its
// generation counted up. Answers (path, generation).
IndexResult<std::pair<std::string, uint64_t>> publish_install(sql::Conn& conn, int64_t id, uint64_t size,
                                                              int64_t mtime_ms);
// generation + 1, and the file no longer counts as created empty.
IndexResult<void> bump_generation(sql::Conn& conn, int64_t id);
// A missing row is a Db error.
IndexResult<uint64_t> generation_of(sql::Conn& conn, int64_t id);
IndexResult<bool> installing(sql::Conn& conn, int64_t id);

}  // namespace pelk::index
