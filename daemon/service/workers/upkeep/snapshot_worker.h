// The snapshot worker of a drive: keeps a sealed copy of the drive's index in the object store fresh
// enough that a lost Mac loses little of the drive's map, without snapshotting every small change.
// It looks every 15 s and snapshots a dirty index after 30 s of quiet, after 10,000 versions of
// change or 30 minutes after the last one, never twice within 5 minutes; between snapshots it
// confirms every 6 hours that the store still names this index's last generation. A missing
// credential or a failed snapshot backs the look off to 60, 120, ... up to 1800 s. Each of those
// two failures is logged once per cause (its sentence but for the figures in it, which move from
// round to round: free megabytes, the next wait), and again once the worker got past it.
//
// Thread-safety: a SnapshotSchedule belongs to the worker's thread. snapshot_worker is a thread
// body; it holds a shared handle on the drive and never returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store.h"
#include "daemon/core/durability/snapshot/take.h"
#include "daemon/core/index/blocks/block_row.h"
#include "daemon/core/index/error.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/drives/open/open_index.h"
#include "daemon/service/serve/log/once_per_cause.h"
#include "platform/clock.h"
#include "platform/result.h"

namespace pelk::cipher {
class Cipher;
}
namespace pelk::index {
class Index;
}

namespace pelk::service {

// Where snapshots go: the store and the key prefix they are written under. Every Mac holding the
// drive key reads and writes the same HEAD under one prefix, so the prefix is what keeps two Macs'
// lineages apart: on layout 2 it is this Mac's own workspace.
struct SnapshotRoute {
  std::shared_ptr<snapshot::Store> store;
  std::string prefix;
  // Layout 2 only: the drive's prefix, read with the drive's own credential, where a Mac kept its
  // snapshots before they went to its workspace. It is only read: an index whose lineage is still
  // there is confirmed there until its first take in the workspace continues that lineage.
  std::shared_ptr<snapshot::Store> earlier_store;
  std::optional<std::string> earlier_prefix;
};

// Why a layout-2 drive without a workspace credential takes no snapshot.
inline constexpr std::string_view kNoWorkspaceForSnapshots =
    "this layout-2 drive's snapshots go to this Mac's workspace, and it holds no workspace credential (not "
    "leased yet, or a role that cannot write)";

// The route of the drive's next snapshot, or the reason there is none. A drive leasing through the
// gateway whose layout is 2 (pinned, or its lease says so) writes with the lease's workspace
// credential only, read again for every request, under the lease's workspace prefix: each Mac of a
// shared drive keeps a lineage of its own there, and a second Mac never meets the first one's HEAD
// as a history its index does not descend from. Any other drive (layout 1, which one Mac uses)
// writes with its own credential under that credential's prefix.
Result<SnapshotRoute, std::string> snapshot_route(const Daemon& drive);

class SnapshotSchedule {
 public:
  // What one look does to the world, so that the schedule can be stepped with fakes.
  struct Ops {
    std::function<Result<SnapshotRoute, std::string>()> route;
    std::function<index::IndexResult<index::MapVersions>()> versions;
    std::function<snapshot::SnapshotResult<snapshot::Taken>(const SnapshotRoute&)> take;
    std::function<snapshot::SnapshotResult<std::optional<uint64_t>>(const SnapshotRoute&)> confirm;
  };

  static constexpr std::chrono::seconds kLook{15};

  // `clock` is monotonic; the worker started at its reading now.
  SnapshotSchedule(std::string label, Ops ops, platform::NanosClock clock);

  // One look, after the worker slept the interval; answers the interval to sleep before the next.
  std::chrono::seconds look();
  std::chrono::seconds interval() const { return interval_; }

 private:
  void back_off();

  std::string label_;
  Ops ops_;
  platform::NanosClock clock_;
  std::chrono::seconds interval_ = kLook;
  int64_t started_;
  std::optional<int64_t> seen_version_;
  int64_t changed_at_ = 0;
  std::optional<int64_t> last_snapshot_;
  std::optional<int64_t> last_confirm_;
  OncePerCause no_route_;     // cleared by a route found
  OncePerCause take_failed_;  // cleared by a snapshot taken
};

// What a worker's looks do: route through snapshot_route, read the map versions on the worker's own
// connection, and take and confirm snapshots of the drive's index.sqlite with the drive's cipher.
// With an earlier prefix on the route, an index whose lineage the route's own HEAD does not hold
// yet is confirmed against the earlier HEAD, and the take that continues it in the route's prefix
// says so instead of calling the history deleted. The drive, index and cipher must outlive the
// answer; the answer is used on the worker's thread, which owns `index`.
SnapshotSchedule::Ops snapshot_ops(const Daemon& drive, index::Index& index, const cipher::Cipher& cipher,
                                   snapshot::TakeOptions options = {});

// The thread body, on a worker thread: opens its own index connection, removes plaintext an
// interrupted snapshot left, then naps and looks, forever.
void snapshot_worker(const std::shared_ptr<Daemon>& drive, const RetryNap& nap);

}  // namespace pelk::service
