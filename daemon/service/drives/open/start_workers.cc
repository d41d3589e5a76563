/*
 * Builds the routine that sets a drive's background threads going, and holds the boot-time cleanup
 * of its block files. The returned closure checks which parts the drive has: workers that ship or
 * fetch are started if it has live, and those that follow other machines if it has layout. Threads
 * that need the index open their own connection and quit early if none comes back, except
 * readiness, which goes on without one. The boot scrub runs at once on a thread of its own, or is
 * left to the feed worker while the drive is still converging, and resharding follows it on the
 * same thread.
 */
#include "daemon/service/drives/open/start_workers.h"

#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "daemon/core/cache/scrub.h"
#include "daemon/core/stores/reshard.h"
#include "daemon/core/fetch/opening/opening_config.h"
#include "daemon/core/index/index.h"
#include "daemon/remote/lease/live_r2.h"
#include "daemon/service/workers/feed/live_feed_links.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/drives/open/open_index.h"
#include "daemon/service/workers/presence/presence_worker.h"
#include "daemon/service/workers/reach/live_reach_links.h"
#include "daemon/service/read/room/unreclaimable_worker.h"
#include "daemon/service/read/readiness/worker.h"
#include "daemon/service/serve/bench/bench_controls.h"
#include "daemon/service/read/warm_heads/warm_heads_worker.h"
#include "daemon/service/workers/upkeep/compaction_worker.h"
#include "daemon/service/workers/upkeep/retention_worker.h"
#include "daemon/service/workers/upkeep/snapshot_worker.h"
#include "daemon/service/workers/upkeep/worker_thread.h"
#include "daemon/service/write/upload/upload_worker.h"
#include "platform/files.h"

namespace pelk::service {
namespace {

// The thread is detached, so nobody can join it or collect its result: the body has to own
// whatever it uses, which is why callers capture by value. An exception that escapes the body ends
// the process. Only a failure to create the thread reaches the caller, as a runtime_error.
void spawn(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    throw std::runtime_error("failed to spawn thread");
  }
}

}  // namespace

namespace {

constexpr uint32_t kReshardAttempts = 60;
// Used both for the nap and in the log text, so the wait that is announced matches the wait that
// is taken.
constexpr std::chrono::seconds kReshardAgain{60};

// Block files under their flat names move into sealed shards; a move a kill cut short is finished
// here at the next open, every block readable under one of its two names meanwhile.
void reshard_at_boot(const Daemon& drive, const RetryNap& nap) {
  // Failures come back as a value, not an exception: one line is logged per failed try that is
  // followed by a nap, and a last one if the whole run ends without success. The thread then
  // finishes normally.
  auto done = stores::until_done(
      kReshardAttempts, [&] { return stores::reshard(drive.root, drive.key); },
      [&](const cache::CacheError& error) {
        say("drive " + drive.id +
            ": moving block files into sealed shards stopped; every block still reads under its old or new name; "
            "trying again in " +
            std::to_string(kReshardAgain.count()) + " s: " + error.text());
        nap(kReshardAgain);
      });
  if (!done.ok()) {
    say("drive " + drive.id + ": block files were NOT moved into sealed shards and stay readable where they are: " +
        done.error().text());
  }
}

}  // namespace

void boot_scrub(const std::shared_ptr<Daemon>& drive, const struct timespec& started, const RetryNap& nap) {
  {
    // It never gives up, so a connection always comes back.
    std::optional<index::Index> index =
        open_index_with(drive->root, drive->label, "boot scrub", "block files a crash left stay on disk", OpenRetry{});
    // Leaving here skips the reshard as well as the scrub.
    if (!index) return;
    auto scrubbed = cache::scrub_before(drive->root, drive->key, *index, started);
    if (!scrubbed.ok()) {
      say(drive->label + ": boot scrub FAILED, block files a crash left stay on disk: " + scrubbed.error().text());
    } else {
      // The shift by 20 divides by 1,048,576 and rounds down, so 5,767,168 bytes (5.5 MiB) print
      // as 5 and anything under one MiB prints as 0.
      say(drive->label + ": boot scrub done: removed " + std::to_string(scrubbed->partial) + " partial and " +
          std::to_string(scrubbed->unclaimed) + " unclaimed block file(s), " + std::to_string(scrubbed->bytes >> 20) +
          " MB");
    }
  }
  // The index connection was closed with the block above, so it isn't held open through the
  // reshard's naps. A failed scrub doesn't prevent this step.
  reshard_at_boot(*drive, nap);
}

// The arguments are copied into the closure, so it can outlive this call and be run for more than
// one drive, with the same start time for them all.
WorkerStarter worker_starter(struct timespec started, RetryNap nap, DriveWorker upload) {
  // An empty upload has to be replaced before the closure copies it, since calling an empty
  // std::function throws std::bad_function_call.
  if (!upload) upload = [](const std::shared_ptr<Daemon>& drive) { upload::upload_worker(drive, drive->live); };
  return [started, nap, upload](const std::shared_ptr<Daemon>& drive) {
    if (!drive->live) {
      say(drive->label + ": a save will stay local and nothing will ship it");
    } else {
      lease::Current current = drive->live->client();
      std::string prefix;
      // The variant holds either a client or a string telling why there is none. The prefix found
      // here is only logged; having no client yet doesn't stop the workers below from starting.
      if (auto* client = std::get_if<lease::Client>(&current)) {
        prefix = (*client)->prefix();
      } else {
        prefix = "(none yet: " + std::get<std::string>(current) + ")";
      }
      say(drive->label + ": index snapshots and file manifests go under prefix " + prefix);
    }
    if (drive->live) start_worker(drive->label, "snapshot", [drive, nap] { snapshot_worker(drive, nap); });
    if (drive->live) start_worker(drive->label, "upload", [drive, upload] { upload(drive); });
    // Compaction and retention run without live too, so a drive that ships nothing still gets its
    // upkeep.
    start_worker(drive->label, "compaction", [drive, nap] { compaction_worker(drive, nap); });
    start_worker(drive->label, "retention", [drive, nap] { retention_worker(drive, nap); });
    // A drive still converging on its heads leaves the scrub to its feed worker, which runs it once
    // the walk completes.
    const bool scrub_owed = drive->layout && drive->converging.load(std::memory_order_acquire);
    if (!scrub_owed) {
      spawn([drive, started, nap] { boot_scrub(drive, started, nap); });
    }
    if (bench_controls().no_feed) {
      say(drive->label + ": no feed worker (PELKOS_NO_FEED)");
    } else if (drive->layout) {
      start_worker(drive->label, "feed", [drive, started, scrub_owed, nap] {
        std::optional<index::Index> index = open_index_with(drive->root, drive->label, "feed worker",
                                                            "other Macs' changes are not applied on this Mac",
                                                            OpenRetry{});
        if (!index) return;
        // The worker takes over the index connection. The callback only spawns a thread and
        // returns, so a scrub and its reshard naps don't hold up the feed, and boot_scrub opens a
        // separate connection for itself.
        run_feed_worker(drive, std::move(*index), scrub_owed,
                        [drive, started, nap] { spawn([drive, started, nap] { boot_scrub(drive, started, nap); }); });
      });
    }
    if (drive->layout) {
      start_worker(drive->label, "presence", [drive] {
        std::optional<index::Index> index = open_index_with(drive->root, drive->label, "presence worker",
                                                            "other Macs' open projects show as unknown", OpenRetry{});
        if (!index) return;
        presence::run_presence_worker(drive, std::move(*index));
      });
    }
    if (drive->layout && drive->live) {
      start_worker(drive->label, "readiness", [drive] {
        // This is a steady-clock time taken on the worker's own thread, before the index is
        // opened, so it includes any wait for the connection. It hides the outer timespec of the
        // same name, which this lambda doesn't capture.
        const auto started = std::chrono::steady_clock::now();
        std::optional<index::Index> own = open_index_with(
            drive->root, drive->label, "residency repair",
            "badges and the budget's byte total may be wrong, and pins resume without a recount",
            OpenRetry{std::chrono::seconds(300), std::chrono::seconds(1), std::chrono::seconds(60),
                      std::chrono::seconds(300)});
        // The optional is passed on even when empty, and the readiness worker starts after the
        // repair returns, with or without a connection.
        readiness::repair_residency(*drive, std::move(own), started);
        readiness::worker(drive);
      });
    }
    {
      // Holds the drive only during a pass, so a drive let go of ends it.
      std::weak_ptr<Daemon> weak = drive;
      // Copied out so that the thread can open its index without touching the drive. Capturing the
      // shared_ptr instead would keep the drive alive for as long as the thread runs.
      std::string root = drive->root, label = drive->label;
      start_worker(label, "free-space count", [weak, root, label] {
        std::optional<index::Index> index = open_index_with(root, label, "free-space count",
                                                            "the app's free-space figures are counted under the cache lock",
                                                            OpenRetry{});
        if (!index) return;
        room::run_unreclaimable_worker(weak, std::move(*index));
      });
    }
    const opening::OpeningConfig warming = opening::process_config();
    if (!warming.warm_heads) {
      say(drive->label + ": PELK_WARM_HEADS=0: a browsed folder's clips are not warmed");
    } else if (drive->live) {
      // The queue is obtained before the thread exists and is shared with it. A null result means
      // no worker is started.
      if (std::shared_ptr<warm_heads::FolderQueue> queue = warm_heads::install_sender(*drive)) {
        start_worker(drive->label, "warm-heads", [drive, queue, warming] {
          pthread_setname_np(pthread_self(), "warm-heads");
          std::optional<index::Index> index = open_index_with(drive->root, drive->label, "warm-heads",
                                                              "browsed folders' clips stay cold", OpenRetry{});
          if (!index) return;
          warm_heads::warm_heads_worker(drive, std::move(*index), queue, warming);
        });
      }
    }
    // Only the presence of the variable counts: setting it to 0 or to nothing still turns the
    // probe off.
    if (std::getenv("PELKOS_NO_REACH_PROBE") != nullptr) {
      say(drive->label +
          ": PELKOS_NO_REACH_PROBE is set; an idle mounted drive's reachability moves only when something fetches");
    } else if (drive->live) {
      start_worker(drive->label, "reach", [drive] { run_reach_worker(drive); });
    }
  };
}

}  // namespace pelk::service
