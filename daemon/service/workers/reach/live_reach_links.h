// The reachability worker's links to the drive's live client: the signing client as `signable`
// gives it, the client's own silence measure, and its probes under a 2 s limit.
//
// Thread-safety: used by the worker's thread only.
#pragma once

#include <memory>

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/workers/reach/reach_links.h"

namespace pelk::service {

class LiveReachLinks final : public ReachLinks {
 public:
  explicit LiveReachLinks(std::shared_ptr<Daemon> drive) : drive_(std::move(drive)) {}

  std::optional<lease::Client> signable() override;
  std::chrono::nanoseconds silent_for(const lease::Client& client) override;
  Result<void, s3::R2Error> probe(const lease::Client& client, bool signed_probe) override;

 private:
  std::shared_ptr<Daemon> drive_;
};

// The reach worker's thread body: returns at once for a drive without a live client, else steps
// every 250 ms for the life of the process, a step that throws logged and carried past.
void run_reach_worker(std::shared_ptr<Daemon> drive);

}  // namespace pelk::service
