// One pass of a layout-2 drive's owed files through the publication authority: at most 512 owed
// files from a rotating cursor, each held, skipped, found already published, or sent as one op
// of the drive's outbox and counted by the authority's answer; then the ops of files that are gone
// and the tombstones owed. The pass stops at the first op whose sending is deferred. While any op
// of the drive is parked, nothing of the drive is sent.
//
// Thread-safety: runs on the drive's upload-worker thread with its own index connection; the maps
// it is lent belong to that thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/gateway/publish.h"
#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/write/publish/authority_state.h"
#include "daemon/service/write/publish/pass_report.h"

namespace pelk::service::publish {

inline constexpr uint32_t kOwedPerPass = 512;
inline constexpr std::chrono::seconds kPromotionBudget{15};

struct PassArgs {
  index::Index& index;
  const cipher::Cipher& cipher;
  const gateway::Gateway& gateway;
  std::string drive_id;
  std::string drive_prefix;  // the lease's own key prefix, that committed pack names are relative to
  std::optional<gateway::Workspace> workspace;
  std::map<int64_t, TooLarge>& too_large_files;
  std::map<std::string, uint64_t>& promoted_so_far;
  std::vector<std::string>& missing_packs;
  // Whose files are published: a file created empty is held while one of its mounts may still
  // write it, judged on this clock.
  Daemon& drive;
  Instant now;
};

// The counts, or the error that ended the pass.
Result<PassReport, std::string> authority_pass(PassArgs& args);

}  // namespace pelk::service::publish
