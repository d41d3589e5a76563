#include "daemon/service/open/start_workers.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "daemon/core/cache/scrub.h"
#include "daemon/core/index/index.h"
#include "daemon/remote/lease/live_r2.h"
#include "daemon/service/log/daemon_log.h"
#include "daemon/service/open/open_index.h"
#include "daemon/service/upload/upload_worker.h"
#include "platform/files.h"

namespace pelk::service {
namespace {

void spawn(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    throw std::runtime_error("failed to spawn thread");
  }
}

}  // namespace

void boot_scrub(const std::shared_ptr<Daemon>& drive, const struct timespec& started) {
  // It never gives up, so a connection always comes back.
  std::optional<index::Index> index =
      open_index_with(drive->root, drive->label, "boot scrub", "block files a crash left stay on disk", OpenRetry{});
  if (!index) return;
  auto scrubbed = cache::scrub_before(drive->root, drive->key, *index, started);
  if (!scrubbed.ok()) {
    say(drive->label + ": boot scrub FAILED, block files a crash left stay on disk: " + scrubbed.error().text());
    return;
  }
  say(drive->label + ": boot scrub done: removed " + std::to_string(scrubbed->partial) + " partial and " +
      std::to_string(scrubbed->unclaimed) + " unclaimed block file(s), " + std::to_string(scrubbed->bytes >> 20) +
      " MB");
}

WorkerStarter worker_starter(struct timespec started) {
  return worker_starter(started, [](const std::shared_ptr<Daemon>& drive) { upload::upload_worker(drive, drive->live); });
}

WorkerStarter worker_starter(struct timespec started, DriveWorker upload) {
  return [started, upload](const std::shared_ptr<Daemon>& drive) {
    // The record says which workers a drive would run and this build has no body for yet, so the
    // drive runs without them; the list is complete before the first thread starts.
    std::vector<std::string> absent;
    if (!drive->live) {
      say(drive->label + ": a save will stay local and nothing will ship it");
    } else {
      lease::Current current = drive->live->client();
      std::string prefix;
      if (auto* client = std::get_if<lease::Client>(&current)) {
        prefix = (*client)->prefix();
      } else {
        prefix = "(none yet: " + std::get<std::string>(current) + ")";
      }
      say(drive->label + ": index snapshots and file manifests go under prefix " + prefix);
      absent.push_back("snapshot");
    }
    absent.insert(absent.end(), {"compaction", "retention"});
    if (drive->layout) absent.insert(absent.end(), {"feed", "presence"});
    if (drive->layout && drive->live) absent.push_back("readiness");
    absent.push_back("unreclaimable");
    if (drive->live) absent.insert(absent.end(), {"warm-heads", "reach"});
    drive->workers_absent = std::move(absent);
    if (drive->live) spawn([drive, upload] { upload(drive); });
    // A drive still converging on its heads leaves the scrub to its feed worker, which this build
    // does not have yet: such a drive is not scrubbed.
    if (!drive->layout || !drive->converging.load(std::memory_order_acquire)) {
      spawn([drive, started] { boot_scrub(drive, started); });
    }
  };
}

}  // namespace pelk::service
