// The change-feed worker's links to the real world: its own index connection, the drive's lease
// slot and live client, the daemon's sign-in, and a gateway client built afresh for each pass.
//
// Thread-safety: used by the worker's thread only; the manifest fetcher it hands a pass is called
// from the pass's fetch threads, and touches only the live client, which is safe to share, and
// the absent keys' record, behind its own lock.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "daemon/core/index/index.h"
#include "daemon/core/publication/adopt/absent_objects.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/lease/live_r2.h"
#include "daemon/service/workers/feed/feed_links.h"
#include "daemon/service/serve/fleet/drive.h"
#include "platform/clock.h"

namespace pelk::service {

class LiveFeedLinks final : public FeedLinks {
 public:
  LiveFeedLinks(std::shared_ptr<Daemon> drive, index::Index index, std::function<void()> boot_scrub);

  index::IndexResult<std::optional<int64_t>> pinned_layout() override;
  std::optional<Leased> lease() override;
  adopt::AdoptResult<bool> mount_ready() override;
  bool signed_in() override;
  Result<void, std::string> connect() override;
  std::optional<std::string> unreadable() override;
  adopt::AdoptResult<adopt::Synced> sync(const std::string& prefix, const std::string& workspace) override;
  adopt::AdoptResult<std::optional<uint64_t>> walk_report_due() override;
  Result<std::optional<uint64_t>, std::string> report_walk(uint64_t incarnation) override;
  adopt::AdoptResult<void> walk_reported(uint64_t incarnation) override;
  std::optional<std::string> path_of(const std::string& public_id) override;
  bool ring() override;
  void start_boot_scrub() override;

 private:
  std::shared_ptr<Daemon> drive_;
  index::Index index_;
  std::function<void()> boot_scrub_;
  // Of the pass under way.
  std::optional<std::string> address_;
  std::optional<std::string> token_;
  std::optional<gateway::Gateway> gateway_;
  lease::Client client_;
  // Across passes: a manifest key the store keeps answering 404 for is refused once that has
  // lasted, so one dangling head cannot keep the drive's walk from finishing.
  adopt::AbsentObjects absent_{platform::monotonic_nanos};
};

// The feed worker's thread body on an index connection of its own: steps every 250 ms until the
// worker ends, a step that throws logged and carried past.
void run_feed_worker(std::shared_ptr<Daemon> drive, index::Index index, bool scrub_owed,
                     std::function<void()> boot_scrub);

}  // namespace pelk::service
