// Room for snapshots: a volume's statistics, its free space counting purgeable space (none on this
// system: the deltas are 0), and the watchdog that cancels a snapshot copy that runs too long, lets
// the live index's write-ahead log grow too large behind it, or sees free space fall under the
// floor.
//
// Thread-safety: the space functions keep no state (there is no purgeable space to cache here);
// CopyWatch is shared by a copy's owner and its progress handler through the cancel slot's mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "platform/clock.h"

struct sqlite3;

namespace pelk::snapshot {

struct VolumeStats {
  uint64_t available = 0;
  uint64_t total = 0;
  uint64_t fsid = 0;
};

// Nothing when the path holds a NUL byte or the statistics call fails.
std::optional<VolumeStats> statvfs_stats(const std::string& path);
// available + the important-usage delta, clamped to 0..2^64-1.
std::optional<uint64_t> free_space(const std::string& path);
std::optional<uint64_t> total_space(const std::string& path);
// The (important, opportunistic) deltas of the volume, (0, 0) when none is known.
std::pair<int64_t, int64_t> purgeable(const std::string& path, uint64_t fsid);

// The cancel slot of one copy: written by the watchdog, read once the copy statement fails.
struct CancelSlot {
  std::mutex mu;
  std::optional<SnapshotError> error;  // guarded by mu
};

// What the copy watchdog checks, in this order: the deadline, the log's size, the free space.
struct CopyWatch {
  platform::NanosClock clock = platform::monotonic_nanos;
  int64_t started = 0;              // on clock
  std::chrono::seconds deadline{600};
  std::string wal_path;
  uint64_t wal_cap = 1'073'741'824;
  std::string volume_path;
  uint64_t floor = 5'000'000'000;
  std::shared_ptr<CancelSlot> slot;
  // Free space of the volume; the default is statvfs plus the purgeable delta. Tests replace it.
  std::function<std::optional<uint64_t>(const std::string&)> free = free_space;
};

// One progress check: true to go on; false after storing the cancellation in the slot (the
// caller then interrupts the statement; install_watchdog does both).
bool keep_copying(const CopyWatch& watch);
// Installs keep_copying as the connection's progress handler every 1,000 steps; the watch must
// outlive the handler (remove it with sqlite3_progress_handler(db, 0, nullptr, nullptr)).
void install_watchdog(sqlite3* db, const CopyWatch& watch);

}  // namespace pelk::snapshot
