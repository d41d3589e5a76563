// Checking one candidate generation in the staging folder: fetch and open its body, write the
// database image, prove with SQLite's checks, the invariants and a sample of the store that it is
// a sound index of this store's data, reset its local state and open it as an index. A candidate
// that fails a check is rejected with a reason, so the restore can try the one before it; only
// failures of the store or the disk are errors.
//
// Thread-safety: used by the restoring thread; the sampled-block check runs threads of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "daemon/core/durability/snapshot/candidates.h"
#include "daemon/core/durability/snapshot/reset.h"
#include "daemon/core/durability/snapshot/sample.h"
#include "daemon/core/durability/snapshot/snapshot_error.h"
#include "daemon/core/durability/snapshot/store.h"
#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::snapshot {

struct CandidateCheck {
  Store& store;
  std::string prefix;
  const cipher::Cipher& cipher;
  std::string staging;  // the staging folder; the copy is staged as its "index.sqlite"
  // HEAD's generations in entry order; empty when the candidates came from a listing.
  std::vector<uint64_t> retained;
  std::function<IoResult<SamplePoints>()> sample_points = random_sample_points;
};

struct Passed {
  Installed installed;
  uint64_t files = 0;               // live files
  std::vector<std::string> holes;   // paths of live files with a block that has no location
};
struct Rejected {
  std::string reason;
};
using Verdict = std::variant<Passed, Rejected>;

// The staged copy's path inside a staging folder.
std::string staged_index(const std::string& staging);

SnapshotResult<Verdict> check_candidate(const CandidateCheck& check, const Candidate& candidate);

}  // namespace pelk::snapshot
