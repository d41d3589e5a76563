// Daemon: the state of one open drive, shared by its slot, every connection thread serving it and
// the drive's workers. Opening builds it whole before it is shared; from then on every field is
// either fixed or behind a lock of its own (or atomic), and each lock is held only for the step at
// hand. It is never destroyed while the process runs.
//
// The members the read and write paths and the workers need are added by the code that uses them;
// what stands here is what the fleet, the dispatcher and the install bookkeeping share today.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "daemon/core/index/change_stamp.h"
#include "daemon/core/sealing/cipher/derive.h"
#include "daemon/service/serve/fleet/bell.h"
#include "daemon/service/write/opens/opens.h"
#include "daemon/service/workers/presence/presence_record.h"

namespace pelk::cache {
class Cache;
struct RoomSnapshot;
}
namespace pelk::index {
class Index;
}
namespace pelk::reach {
class Reach;
}
namespace pelk::lease {
class LiveR2;
}
namespace pelk::pool {
class Pool;
struct LockedPrefetcher;
}

namespace pelk::pins {
struct PinBook;
}
namespace pelk::readiness {
struct Sweep;
}

namespace pelk::service {

class LayoutSlot;
struct SessionTable;
struct SaveIndex;

// A value behind a mutex of its own.
template <class T>
struct Guarded {
  mutable std::mutex lock;
  T value{};
};

// One of the drive's further index connections, behind its own lock; empty in a record built by
// hand.
struct IndexConnection {
  mutable std::mutex lock;
  std::shared_ptr<index::Index> index;
};

struct Daemon : std::enable_shared_from_this<Daemon> {
  // Fixed at open.
  std::string root;
  std::vector<std::string> stage_roots;
  std::string id;
  std::string label;  // every per-drive log line names the drive by it
  std::string name;   // the slot's name
  std::optional<std::string> rebuilt;  // the note of an index rebuild done at open
  cipher::Key key{};                   // the drive key the blocks are sealed with
  std::optional<std::string> gateway_url;  // the gateway the drive's workers talk to; none without one

  // The drive's object-store credential, fixed at open: the live client every request to the store
  // signs through (none when the drive has no usable credential) and, for a drive leasing through
  // the gateway, the facts of its current lease.
  std::shared_ptr<lease::LiveR2> live;
  std::shared_ptr<LayoutSlot> layout;

  // The drive's cache and its main index connection, each behind its own lock.
  std::shared_ptr<cache::Cache> cache;
  std::shared_ptr<index::Index> index;
  // The lock every use of `index` takes, shared with the drive's block-read backend.
  std::shared_ptr<std::mutex> index_lock = std::make_shared<std::mutex>();
  // The saves not yet published as operation 9 last counted them on `index`, and where that index
  // stood then: the app asks every second, and the count is kept while the index has not moved.
  // Guarded by index_lock.
  // A count that failed keeps no stamp, and its failure, so that it is said once until one works.
  struct UnpublishedCount {
    std::optional<index::ChangeStamp> at;
    uint64_t saves = 0;
    std::string failure;
  };
  UnpublishedCount unpublished;
  // The further connections, so that a long query on one path does not wait behind another:
  // search, changes, readiness and status questions; the free-space query; trash and pin room;
  // the read path (listings, metadata, reads); the files-kept-here listing.
  IndexConnection queries;
  IndexConnection free_index;
  IndexConnection keeps;
  IndexConnection reads;
  IndexConnection here;

  // The fetch pool over the drive's block-read backend, and the read path's read-ahead planner.
  std::shared_ptr<pool::Pool> pool;
  std::shared_ptr<pool::LockedPrefetcher> prefetcher;

  // Where a browsed folder's id goes to have its files' heads warmed: installed once, when the
  // warm-heads worker starts, and read without a lock after that. The sender answers false when
  // the worker has gone. Until it is installed a browsed folder is not handed anywhere.
  struct WarmHeads {
    std::atomic<bool> installed{false};
    std::atomic<bool> claimed{false};
    std::function<bool(int64_t)> send;
    // False when a sender was installed before.
    bool install(std::function<bool(int64_t)> sender) {
      if (claimed.exchange(true)) return false;
      send = std::move(sender);
      installed.store(true, std::memory_order_release);
      return true;
    }
    const std::function<bool(int64_t)>* sender() const {
      return installed.load(std::memory_order_acquire) ? &send : nullptr;
    }
  };
  WarmHeads warm_heads;

  // What the drive's readers and workers have seen of its object store; null reads as unconfigured.
  std::shared_ptr<reach::Reach> reach;
  // Since when the publication authority has not answered, and why: live while present.
  struct Silence {
    std::chrono::steady_clock::time_point since;
    std::string reason;
  };
  Guarded<std::optional<Silence>> publish_deferral;
  Guarded<std::optional<Silence>> authority_stale;
  // Opens refused for lack of a connection.
  struct RefusalTally {
    uint64_t total = 0;
    std::set<std::string> names;
    std::optional<std::chrono::steady_clock::time_point> last;
    std::string last_name;
  };
  Guarded<RefusalTally> refusals;
  // Cache clears: the running count of bytes freed by each clear under way, and what the last
  // finished one freed.
  struct ClearRuns {
    std::vector<std::shared_ptr<std::atomic<uint64_t>>> running;
    uint64_t last_freed = 0;
  };
  Guarded<ClearRuns> runs;
  // The ids of the files being fetched for their pins now.
  Guarded<std::set<int64_t>> warming;
  // Free-ups and retrying pins in motion, and the readiness record with its own lock; both made
  // when the drive opens.
  std::shared_ptr<pins::PinBook> pin_book;
  std::shared_ptr<readiness::Sweep> sweep;
  // The files the mounts hold open, as their reporters tell it; made when the drive opens.
  Guarded<opens::Opens> opens;
  // Who holds this drive's project files open on other machines, as the presence worker last
  // heard; made at open, switched off for a drive without a control plane.
  Guarded<presence::Presence> presence;

  // When a client last made a per-drive request (the dispatcher sets it on each one, and rings the
  // bell when the drive had none for a second or more).
  Guarded<std::optional<std::chrono::steady_clock::time_point>> last_request;
  // When a client last read file data.
  Guarded<std::optional<std::chrono::steady_clock::time_point>> last_read;
  // The retention worker's last pass (ms since 1970, 0 before the first) and what it released.
  struct RetentionPass {
    uint64_t last_ms = 0;
    uint32_t released = 0;
  };
  Guarded<RetentionPass> retention_last;

  // The share's free space: the last look at the cache's room taken with its lock free (none until
  // the first), answered from when the cache is held.
  Guarded<std::shared_ptr<const cache::RoomSnapshot>> room;
  // Bytes held for deleted files and the earliest time (unix seconds) until which they are held,
  // as the unreclaimable-space worker last counted them; none before its first count.
  struct TrashRecord {
    uint64_t bytes = 0;
    std::optional<int64_t> until;
  };
  Guarded<std::optional<TrashRecord>> trash_record;

  // The staging sessions of saves in progress, revived from the index at open.
  std::shared_ptr<SessionTable> sessions;
  // The index connections the drive's saves keep and the group their installs commit in; made on
  // first use (save_index), with the once flag.
  std::once_flag save_index_made;
  std::shared_ptr<SaveIndex> save_index;

  // Taken around a staged save's checks and its staging for install, so that one save of a drive
  // is checked at a time; let go before the install, which runs in the group commit (save_index)
  // beside other saves' installs and checks the target again inside its transaction.
  std::mutex install_lock;
  std::atomic<uint64_t> installs_running{0};
  std::atomic<uint64_t> installs_done{0};
  // The count of installs done when the last Cache::finish_install after a save began: a save
  // whose install was counted by then needs no finishing of its own. Guarded by cache->mu.
  uint64_t installs_finished = 0;
  std::atomic<uint64_t> publish_nudges{0};

  // Rung with each flag below that a worker waits for (presence_nudge, feed_kick, race_lost,
  // recheck_asked, recheck_for_pins), after the flag is set.
  Bell bell;
  // Flags: set with release ordering, taken with an exchange that also clears them.
  std::atomic<bool> converging{false};  // the index is being built from the drive's heads
  std::atomic<bool> free_said_held{false};
  std::atomic<bool> free_said_stale{false};
  std::atomic<bool> readiness_cache_flag{false};
  std::atomic<bool> recheck_asked{false};
  std::atomic<bool> recheck_for_pins{false};
  std::atomic<bool> race_lost{false};
  std::atomic<bool> presence_nudge{false};
  std::atomic<bool> feed_kick{false};  // run a change-feed pass at the feed worker's next step
  // A cold-open probe is in flight: the refused opens meanwhile start no other.
  std::atomic<bool> probing{false};

  // The label as the drive's label file says it now (the name when the file is missing or
  // unusable); log lines keep using `label`, read at open.
  std::string label_now() const;
};

}  // namespace pelk::service
