// Watch: what the storage-disk watch keeps about one drive between its looks, and the one
// process-wide table of those records, keyed by the drive's root folder. An entry is made with its
// defaults the first time anything touches the drive and lives as long as the process.
//
// Instants are readings of a monotonic nanosecond clock handed in by the caller, so that a test says
// when time passes.
//
// Thread-safety: the table has one mutex; callers take it briefly through `with` and never while
// holding the drive's cache lock. A parked job's channel is shared with the thread running it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "daemon/core/stores/stores.h"
#include "platform/io_error.h"

namespace pelk::service::away {

// A job that outlived its bound and is still running on a thread of its own: when it started and
// where its answer arrives (broken when the thread ended without one).
template <class T>
struct Parked {
  int64_t started = 0;
  std::shared_future<T> answer;
};

// One mounted volume as the watch compares the mounted set between looks.
struct MountKey {
  dev_t fsid = 0;
  uint32_t flags = 0;  // the volume's read-only and local bits
  std::string path;
  auto operator<=>(const MountKey&) const = default;
};

// The lines the watch says once, until the condition behind them clears.
enum class Said : uint8_t {
  PinsWait = 0,      // pinned files wait for the storage disk
  NotAnswering = 1,  // the disk did not answer the still-attached check within its bound
  OtherKey = 2,      // block files on this Mac under another key
  NoMounts = 3,      // the mounted disks could not be listed
  AttachFailed = 4,  // re-attaching failed or did not finish
  Spill = 5,         // the spill folder could not be taken back
  Waiting = 6,       // the waiting saves could not be counted
  StillRunning = 7,  // a bounded job is still running after its bound
};

struct Watch {
  std::optional<Parked<IoResult<void>>> check;            // a still-attached check past its bound
  std::optional<Parked<IoResult<stores::Stores>>> swap;   // a re-attach past its bound
  std::vector<std::pair<dev_t, int64_t>> set_aside;       // volumes a leaving notice set aside, since when
  std::optional<std::vector<MountKey>> last_mounts;       // sorted
  std::optional<int64_t> away_since;
  std::optional<int64_t> waiting_counted_at;
  uint64_t waiting_files = 0;
  uint64_t waiting_bytes = 0;
  std::optional<int64_t> pins_tried_at;
  std::optional<int64_t> retried_at;
  std::set<uint8_t> said;
  std::shared_ptr<std::mutex> attach_lock = std::make_shared<std::mutex>();
  bool pinning = false;
};

// Runs `use` on the drive's record under the table's lock and hands back what it answers.
void with(const std::string& root, const std::function<void(Watch&)>& use);

template <class F>
auto with_result(const std::string& root, F use) {
  std::optional<decltype(use(std::declval<Watch&>()))> out;
  with(root, [&](Watch& w) { out.emplace(use(w)); });
  return std::move(*out);
}

// Adds the kind to the drive's said set: true only when it was not there (the caller then logs).
bool say_once(const std::string& root, Said kind);
void forget(const std::string& root, Said kind);

}  // namespace pelk::service::away
