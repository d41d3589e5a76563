#include "daemon/core/durability/snapshot/room.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstring>
#include <limits>

namespace pelk::snapshot {

namespace {

uint64_t times_clamped(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<uint64_t>::max();
  return product;
}

// available + delta, held to 0..2^64-1 (a delta more negative than what is left gives 0).
uint64_t plus_delta(uint64_t available, int64_t delta) {
  if (delta >= 0) {
    const auto up = static_cast<uint64_t>(delta);
    return available > std::numeric_limits<uint64_t>::max() - up ? std::numeric_limits<uint64_t>::max()
                                                                  : available + up;
  }
  const uint64_t down = static_cast<uint64_t>(-(delta + 1)) + 1;
  return available < down ? 0 : available - down;
}

uint64_t fsid_of(const struct statvfs& st) {
  uint64_t fsid = 0;
  static_assert(sizeof st.f_fsid <= sizeof fsid);
  std::memcpy(&fsid, &st.f_fsid, sizeof st.f_fsid);
  return fsid;
}

bool cancel(const CopyWatch& watch, SnapshotError error) {
  if (watch.slot) {
    std::lock_guard lock(watch.slot->mu);
    watch.slot->error = std::move(error);
  }
  return false;
}

int progress(void* watch) { return keep_copying(*static_cast<const CopyWatch*>(watch)) ? 0 : 1; }

}  // namespace

std::optional<VolumeStats> statvfs_stats(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
  VolumeStats stats;
  stats.available = times_clamped(st.f_frsize, st.f_bavail);
  stats.total = times_clamped(st.f_frsize, st.f_blocks);
  stats.fsid = fsid_of(st);
  return stats;
}

std::optional<uint64_t> free_space(const std::string& path) {
  const auto stats = statvfs_stats(path);
  if (!stats) return std::nullopt;
  return plus_delta(stats->available, purgeable(path, stats->fsid).first);
}

std::optional<uint64_t> total_space(const std::string& path) {
  const auto stats = statvfs_stats(path);
  if (!stats) return std::nullopt;
  return stats->total;
}

// Purgeable space is room a system gives back on demand and counts as available although its
// statistics call leaves it out; where it exists it is asked for per volume, off the caller's
// thread, and kept in a process-wide cache keyed by fsid. This system has no such notion: the
// statistics figure is the whole of the free space, so the deltas are 0, no platform call is made
// and nothing is ever warned about. The cache would hold nothing but zeros, so there is none.
std::pair<int64_t, int64_t> purgeable(const std::string&, uint64_t) { return {0, 0}; }

bool keep_copying(const CopyWatch& watch) {
  const int64_t elapsed = watch.clock() - watch.started;
  if (elapsed >= std::chrono::nanoseconds(watch.deadline).count()) {
    return cancel(watch, SnapshotError::cancelled("ran past its " + std::to_string(watch.deadline.count()) +
                                                  " s deadline"));
  }
  // A log that cannot be examined is no reason to stop.
  struct stat wal {};
  if (::stat(watch.wal_path.c_str(), &wal) == 0 && static_cast<uint64_t>(wal.st_size) > watch.wal_cap) {
    return cancel(watch, SnapshotError::cancelled("the live index's WAL passed " +
                                                  std::to_string(watch.wal_cap >> 20) + " MB while the copy held it"));
  }
  // Nor is a volume whose statistics cannot be read.
  const std::optional<uint64_t> free = watch.free ? watch.free(watch.volume_path) : std::nullopt;
  if (!free || *free >= watch.floor) return true;
  return cancel(watch, SnapshotError::space_fell(*free, watch.floor));
}

void install_watchdog(sqlite3* db, const CopyWatch& watch) {
  // A non-zero answer from the handler interrupts the running statement.
  sqlite3_progress_handler(db, 1000, progress, const_cast<CopyWatch*>(&watch));
}

}  // namespace pelk::snapshot
