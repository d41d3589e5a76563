/*
 * A low-priority loop takes folder ids from a queue, has the clips of each folder warmed and logs
 * one line for the outcome. The queue is shared: the sender put on the drive pushes into it, and
 * the worker draws from it until next() gives nothing. An offline drive does not stop the loop;
 * its reason is passed along with the folder.
 */
#include "daemon/service/read/warm_heads/warm_heads_worker.h"

#include <mutex>
#include <optional>
#include <string>

#include "daemon/core/cache/cache.h"
#include "daemon/core/durability/yielding/priority.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/fetch/warm/listed.h"
#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::warm_heads {
namespace {

// Why nothing should be fetched now: the store is known not to answer this drive.
std::optional<std::string> offline_reason(const service::Daemon& drive) {
  // Without a reach record the state is Unconfigured, which gives a reason. Unknown is treated
  // like Online, so fetching is not held back before the state is known.
  const reach::ReachState state = drive.reach ? drive.reach->state().state : reach::ReachState::Unconfigured;
  if (state == reach::ReachState::Unknown || state == reach::ReachState::Online) return std::nullopt;
  return "the drive's backend is " + std::string(reach::state_name(state));
}

}  // namespace

std::shared_ptr<FolderQueue> install_sender(service::Daemon& drive) {
  auto queue = std::make_shared<FolderQueue>();
  // The lambda holds its own share of the queue, so the sender stays usable after the caller drops
  // the returned pointer.
  if (!drive.warm_heads.install([queue](int64_t folder) { return queue->push(folder); })) return nullptr;
  return queue;
}

void warm_heads_worker(const std::shared_ptr<service::Daemon>& drive, index::Index index,
                       std::shared_ptr<FolderQueue> queue, const opening::OpeningConfig& config) {
  yielding::lower_thread_priority();
  uint64_t reserve = 0;
  {
    // The lock covers just this copy and is released before any fetch. The reserve is read once,
    // for the worker's whole run.
    std::lock_guard<std::mutex> held(drive->cache->mu);
    reserve = drive->cache->readahead_reserve;
  }
  warm::Heads heads(config, reserve);
  while (std::optional<int64_t> folder = queue->next()) {
    const std::optional<std::string> offline = offline_reason(*drive);
    // The path serves the log line alone. If the lookup fails or finds none, "/" stands in and the
    // folder is still warmed by its id.
    std::string path = "/";
    if (auto found = index.path_of(*folder); found.ok() && *found) path = **found;
    auto warmed = warm::listed(heads, *drive->pool, index, *folder, offline, warm::Heads::Clock::now());
    if (!warmed) continue;
    if (!warmed->ok()) {
      service::say("pelkos-daemon: " + drive->label + ": warm-heads: folder=" + path +
                   " files=0 bytes=0 ms=0 skipped=0 failed=0 WARNING: the folder could not be planned, so its clips "
                   "stay cold: " + warmed->error().display());
      continue;
    }
    service::say("pelkos-daemon: " + drive->label + ": " + warm::line(**warmed, path));
  }
}

}  // namespace pelk::warm_heads
