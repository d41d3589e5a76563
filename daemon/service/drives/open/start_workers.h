// Starting an open drive's background threads, once per drive, in a fixed order: which run depends
// on the drive's credentials (a live client, a lease slot) and the bench switches; a drive without
// object-store credentials never ships, so it says so once and starts no shipping worker.
//
// Thread-safety: called by whoever opened the drive, after the slot serves it. The threads hold a
// shared handle on the drive's record and run until the process ends.
#pragma once

#include <time.h>

#include <functional>
#include <memory>

#include "daemon/service/serve/fleet/fleet.h"
#include "daemon/service/drives/open/open_index.h"

namespace pelk::service {

// The starter the fleet calls for every drive it opens. Block files modified before `started` (the
// process's start) are the ones a crash may have left, and the boot scrub removes them. Every
// worker that runs in cycles sleeps between them through `nap`, and so does the boot scrub before
// it tries a failed move into sealed shards again. `upload` is the upload worker's
// body (tests stand in for it); none runs the daemon's own.
using DriveWorker = std::function<void(const std::shared_ptr<Daemon>&)>;
WorkerStarter worker_starter(struct timespec started, RetryNap nap = real_nap, DriveWorker upload = nullptr);

// One drive's boot scrub, on the calling thread: its own index connection (retried until it opens),
// then the scrub, its outcome logged; then this Mac's block files under flat names moved into
// sealed shards, a failed move tried again after 60 s through `nap`, at most 60 times.
void boot_scrub(const std::shared_ptr<Daemon>& drive, const struct timespec& started,
                const RetryNap& nap = real_nap);

}  // namespace pelk::service
