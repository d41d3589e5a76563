// What the change-feed worker asks of the world outside its own state: its index connection, the
// drive's lease, the sign-in, the gateway and the store. The worker's decisions stay in
// FeedWorker; a test hands it links of its own to drive every branch with a given "now".
//
// Thread-safety: used by the worker's thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "daemon/core/index/error.h"
#include "daemon/core/publication/adopt/error.h"
#include "daemon/core/publication/adopt/synced.h"
#include "daemon/service/drives/credentials/layout_slot.h"
#include "platform/result.h"

namespace pelk::service {

class FeedLinks {
 public:
  virtual ~FeedLinks() = default;

  // The storage layout the worker's index is pinned to, if any.
  virtual index::IndexResult<std::optional<int64_t>> pinned_layout() = 0;
  // The facts of the drive's current lease; none before its first credential.
  virtual std::optional<Leased> lease() = 0;
  virtual adopt::AdoptResult<bool> mount_ready() = 0;
  // Whether the gateway's address is known and this Mac has signed in.
  virtual bool signed_in() = 0;
  // Builds the gateway client this pass talks through; the failure's sentence.
  virtual Result<void, std::string> connect() = 0;
  // Why no credential can read the store now ("this drive has no credential" without a live
  // client), or none when one can.
  virtual std::optional<std::string> unreadable() = 0;
  // One convergence pass under the lease's key prefix and this Mac's workspace name.
  virtual adopt::AdoptResult<adopt::Synced> sync(const std::string& prefix, const std::string& workspace) = 0;
  virtual adopt::AdoptResult<std::optional<uint64_t>> walk_report_due() = 0;
  // Nothing when the gateway recorded the report; the incarnation the drive is at when it fenced it.
  virtual Result<std::optional<uint64_t>, std::string> report_walk(uint64_t incarnation) = 0;
  virtual adopt::AdoptResult<void> walk_reported(uint64_t incarnation) = 0;
  // The drive path of the live file with that public id, if there is one.
  virtual std::optional<std::string> path_of(const std::string& public_id) = 0;
  // Whether the drive has a live client, and when it has, asks its lease worker to mint now.
  virtual bool ring() = 0;
  virtual void start_boot_scrub() = 0;
};

}  // namespace pelk::service
