// Retention: a deleted or replaced item stays in files with `displaced` set, and a row of `retained`
// says why it left, when, who made the change, where it was and until when it is kept. This holds
// the retention store (tables, migration, sequence, the window) and the two runners for changes
// that must not be lost once acknowledged: `full` (one transaction at synchronous FULL) and
// `durably` (an ordinary transaction, then a flush of the WAL file).
//
// Thread-safety: functions take a connection used by the calling thread only; the window is
// computed once per process by whichever thread asks first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/index/durability.h"
#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::retain {

enum class RetainReason : int64_t { Deleted = 1, Replaced = 2, SavedOver = 3, RestoredOver = 4 };
// Stored values other than 2, 3 or 4 read as Deleted.
RetainReason reason_from(int64_t stored);

struct SeenVersion {
  int64_t id = 0;
  int64_t generation = 0;
};

// Who made a change. Recording a retained item reads only the label and the seen version.
struct Actor {
  std::string label;
  std::optional<SeenVersion> seen;
  int64_t opened_ms = 0;
  bool deletion_hint = false;
  bool must_match = false;
  bool never_replace = false;
};

struct Slot {
  int64_t folder = 0;
  std::string name;
  int64_t event = 0;
};

struct RetainOutcome {
  bool conflict = false;
  uint64_t descendants = 0;
};

// Creates or upgrades the retention store; writes nothing when it is complete.
index::IndexResult<void> migrate(sql::Conn& conn);
index::IndexResult<bool> migrated(sql::Conn& conn);
// The next value of the retention sequence, consumed only if the caller's transaction commits.
index::IndexResult<int64_t> next_seq(sql::Conn& conn);

// Records that an item leaves the namespace; inside the caller's transaction.
index::IndexResult<RetainOutcome> retain(sql::Conn& conn, int64_t id, const std::string& path, bool is_folder,
                                         RetainReason reason, const Actor& actor, std::optional<int64_t> replaced_by,
                                         const std::optional<Slot>& slot, int64_t now_ms);
// Another Mac's delete (or a merge): retains the item as Deleted with the label.
index::IndexResult<void> retain_remote(sql::Conn& conn, int64_t id, bool is_folder, std::string_view label);

// The retention window in seconds, from PELKOS_RETAIN_DAYS, fixed for the process.
uint64_t retain_window_secs();
uint64_t window_from_policy(const std::optional<std::string>& value);

// Runs `change` in one transaction with synchronous at FULL, then puts NORMAL back.
template <class F>
auto full(sql::Conn& conn, const char* label, F&& change) -> decltype(change(conn)) {
  using R = decltype(change(conn));
  if (auto set = conn.pragma("synchronous", "FULL"); !set) return R(Err(index::IndexError(set.error())));
  auto run = [&]() -> R {
    if (auto b = conn.begin(); !b) return R(Err(index::IndexError(b.error())));
    R answer = change(conn);
    if (!answer.ok()) return answer;
    if (auto c = conn.commit(); !c) return R(Err(index::IndexError(c.error())));
    return answer;
  };
  R answer = run();
  conn.rollback();
  index::restore_synchronous(conn, label);
  return answer;
}

// Runs `change` in one transaction and flushes the WAL after the commit. A failed flush answers
// OpUnknown: the change is committed and visible, its durability unknown.
template <class F>
auto durably(sql::Conn& conn, const char* label, F&& change) -> decltype(change(conn)) {
  using R = decltype(change(conn));
  if (auto b = conn.begin(); !b) return R(Err(index::IndexError(b.error())));
  R answer = change(conn);
  if (!answer.ok()) {
    conn.rollback();
    return answer;
  }
  if (auto c = conn.commit(); !c) {
    conn.rollback();
    return R(Err(index::IndexError(c.error())));
  }
  if (auto flushed = index::flush_wal_of(conn); !flushed) {
    return R(Err(index::committed_unflushed(conn, label, index::IndexError(flushed.error()), 0)));
  }
  return answer;
}

}  // namespace pelk::retain
