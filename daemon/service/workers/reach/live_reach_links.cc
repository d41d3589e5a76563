/*
 * Connects the reach worker to the drive's live client and runs its loop. Each pass waits for the
 * bell or the due time, steps the worker, then asks it when to wake next.
 */
#include "daemon/service/workers/reach/live_reach_links.h"

#include "daemon/service/drives/credentials/signable.h"
#include "daemon/service/workers/reach/reach_worker.h"
#include "daemon/service/workers/upkeep/worker_thread.h"

namespace pelk::service {

std::optional<lease::Client> LiveReachLinks::signable() {
  lease::Current current = service::signable(*drive_->live, *drive_->reach);
  // The reason why nothing can sign is dropped here; the worker needs just the client or its
  // absence.
  if (auto* client = std::get_if<lease::Client>(&current)) return *client;
  return std::nullopt;
}

std::chrono::nanoseconds LiveReachLinks::silent_for(const lease::Client& client) { return client->silent_for(); }

Result<void, s3::R2Error> LiveReachLinks::probe(const lease::Client& client, bool signed_probe) {
  return signed_probe ? client->probe_signed(kProbeLimit) : client->probe(kProbeLimit);
}

void run_reach_worker(std::shared_ptr<Daemon> drive) {
  // Both pointers are dereferenced further on, `reach` already in ReachWorker's constructor, so
  // this check has to come first.
  if (!drive->live || !drive->reach) return;
  LiveReachLinks links(drive);
  ReachWorker worker(drive, links);
  uint64_t rings = drive->bell.rings();
  ReachWorker::Clock::time_point until = ReachWorker::Clock::now() + kReachStep;
  for (;;) {
    rings = drive->bell.wait(rings, until);
    run_step(drive->label, "reach", [&] { worker.step(ReachWorker::Clock::now()); });
    until = worker.next_step(ReachWorker::Clock::now());
  }
}

}  // namespace pelk::service
