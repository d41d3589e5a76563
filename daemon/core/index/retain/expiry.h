// Retention expiry: retained items leave the index when their window ends, and two kinds of noise
// (rotated autosave generations, application cache files) go sooner. Every removal is its own
// full-durability transaction that decides the item again before it touches it.
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::retain {

struct HeldItem {
  std::string path;
  std::string reason;
};

struct SizeCheck {
  bool over = false;
  uint64_t excess = 0;
  uint64_t total = 0;
};

// What one expiry pass did.
struct Expiry {
  std::vector<std::string> expired;
  std::vector<HeldItem> held;
  std::vector<std::string> autosave_generations;
  std::vector<std::string> application_caches;
  // Due items found changed when their turn came.
  uint64_t skipped = 0;
  std::optional<SizeCheck> size_check;
};

// Why an item is kept although it is due: its content exists only on this Mac.
inline constexpr const char* kBytesNotOnBackend = "some of its bytes are not on the backend yet";
inline constexpr const char* kHasStreams =
    "it has alternate data streams (xattrs, resource forks), which never leave this Mac";

// Due items are read this many at a time, outside the per-item transactions.
inline constexpr int64_t kExpiryPage = 256;

// Whether a top-level retained item must stay: a block of it (or of a row below it, not counting
// rows that are retained items of their own) is not uploaded, or exists only in a pack that may
// still go away; or one of its files has streams. Blocks are checked first. None when it may go.
index::IndexResult<std::optional<std::string>> unreleasable(sql::Conn& conn, int64_t item);

// A top-level row whose window has ended, as a page read it.
struct DueItem {
  int64_t id = 0;
  int64_t epoch = 0;
  std::string path;
  int64_t expires = 0;
};

// The next page of items due at `now_secs`, in (expires, id) order after the given pair.
index::IndexResult<std::vector<DueItem>> due_after(sql::Conn& conn, int64_t now_secs, int64_t after_expires,
                                                   int64_t after_id);

// What one item's turn came to.
struct Turn {
  enum class Kind { Removed, Held, Gone };
  Kind kind = Kind::Gone;
  std::string reason;  // why it is held
};

// Decides a due item again and removes it with its subtree if it still may go: gone when it was
// restored, purged, retained again or its window extended since the page was read. Runs inside the
// caller's transaction.
index::IndexResult<Turn> expire_due(sql::Conn& conn, const DueItem& item, int64_t now_secs);

// One class of retained items that goes before its window ends: a condition on the retained row
// `r` (with ?1 the age cutoff), how old a row must be, the cutoff in unix milliseconds and the
// exact test of the path that the condition's case-blind patterns preselect for.
struct EarlyClass {
  std::string_view condition;
  int64_t age_ms = 0;
  int64_t cutoff_ms = 0;  // now minus the age, not below 0
  bool (*path_check)(std::string_view path) = nullptr;
};

// Autosave generations that a newer generation replaced within the same hour, a day on.
EarlyClass rotated_generations(int64_t now_secs);
// Files of applications' disk caches, five minutes after they left.
EarlyClass application_caches(int64_t now_secs);
// Deleted autosaves that belong to a rotation, a day on; one per rotation and hour is kept.
EarlyClass deleted_autosaves(int64_t now_secs);

// Removes one generation if it still belongs to its class, first relinking whatever it had
// replaced to what replaced it. Runs inside the caller's transaction.
index::IndexResult<Turn> drop_generation(sql::Conn& conn, int64_t id, int64_t epoch, const EarlyClass& early);

// A deleted autosave and the one kept for its rotation and hour, each as (id, epoch).
struct Rotated {
  int64_t id = 0;
  int64_t epoch = 0;
};
// Removes the older deleted autosave if both still belong to the class, to the same rotation and
// hour, and it is still the older one. Runs inside the caller's transaction.
index::IndexResult<Turn> drop_rotated(sql::Conn& conn, const Rotated& row, const Rotated& keeper,
                                      const EarlyClass& deleted);

}  // namespace pelk::retain
