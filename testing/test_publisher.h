// A publisher for tests: what the daemon's publish loop does for one machine, in one call. Every
// owed live file or folder whose blocks have shipped gets its committed row built at the accepted
// version plus one, begun in the outbox, sent to the authority and settled; an accepted version
// records its base and clears the row's mark. A row whose content is already what the authority
// holds only records its base. Every orphaned publication gets its tombstone. An op in flight is
// always sent as it was built before anything new is begun for its file.
//
// What it leaves out: writers holding a file, the publishable size limit, renamed-aside checks,
// refusals the sender cannot retry (every send failure is deferred), the promotion of many packs
// through a workspace, and the per-file manifests of the namespace backup (the marks it clears are
// the ones that backup would also clear; rows that left the namespace keep theirs, so a walk report
// never comes due on a machine this publisher drives). Test tooling only.
//
// Thread-safety: uses the machine's index and gateway client on the calling thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/remote/gateway/gateway.h"
#include "platform/result.h"

namespace pelk::testing {

// What one publishing turn did.
struct Turn {
  uint64_t accepted = 0;     // versions (live or tombstone) the authority accepted
  uint64_t lost = 0;         // ops that lost a race to another machine's version
  uint64_t unchanged = 0;    // owed rows whose content the authority already held
  uint64_t held = 0;         // owed rows left alone: a lost race unresolved, an op waiting, no shipped blocks
  uint64_t other = 0;        // answers neither accepted nor lost (fenced, missing, promoting) and failed sends
};

// One turn over the machine's owed rows and orphans; an index or sealing failure is the sentence.
Result<Turn, std::string> publish_owed(index::Index& ix, const gateway::Gateway& gw, std::string_view drive,
                                       std::string_view prefix, const cipher::Cipher& cipher);

}  // namespace pelk::testing
