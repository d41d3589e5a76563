// The storage-disk watch: one daemon-wide thread that looks at every drive every 2 s. A look checks
// that the attached disks are still there without ever blocking on a hung one, notices when the set
// of mounted volumes changes, and finds the disk again when it returns.
//
// Thread-safety: ticks run one drive after another on the one watch thread; every step that touches
// a disk runs as a bounded job, so a slow disk of one drive delays the others by one bound at most.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "daemon/core/stores/volume/mount.h"
#include "daemon/service/workers/away/watch.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/fleet/fleet.h"

namespace pelk::service::away {

inline constexpr std::chrono::seconds kWatchEvery{2};
inline constexpr int64_t kSetAsideNanos = 30'000'000'000;
inline constexpr int64_t kRetryNanos = 30'000'000'000;
inline constexpr int64_t kWaitingEveryNanos = 60'000'000'000;

// One look at one drive.
void tick(Daemon& drive);

// The sorted keys of the mounted volumes, as looks compare them.
std::vector<MountKey> keys_of(const std::vector<stores::volume::Mount>& mounts);

// One round: a tick for each drive in turn, skipping those whose index is being built.
void look_at_each(const std::vector<std::shared_ptr<Daemon>>& drives);

// The thread body: every 2 s a tick for each drive the fleet serves that is not being built.
[[noreturn]] void worker(Fleet& fleet);

}  // namespace pelk::service::away
