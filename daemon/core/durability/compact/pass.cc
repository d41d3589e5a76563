/*
 * Runs one compaction pass: it calls settle(), reads a bounded list of candidates and runs them in
 * turn, folding each outcome into a Passed. What was gathered before a stop stays there, so
 * relocations and left can hold entries even when stopped is set.
 */
#include "daemon/core/durability/compact/pass.h"

#include "daemon/core/durability/compact/run.h"
#include "daemon/core/durability/compact/settle.h"
#include "platform/overloaded.h"

namespace pelk::compact {

Passed pass(Drive& drive, const Hooks& hooks, const Policy& policy, const CoolDown& cooling) {
  Passed out;
  if (auto settled = settle(drive); !settled) {
    out.stopped = settled.error();
    return out;
  }
  auto candidates = drive.index.compaction_candidates(drive.own_keys(), kCandidatesPerPass);
  if (!candidates) {
    out.stopped = CompactError{CompactError::Index{candidates.error()}};
    return out;
  }
  for (const index::Candidate& c : *candidates) {
    // Candidates carry full keys, while the cool-down map, run() and Left use names without the
    // store prefix.
    const std::string pack = c.okey.substr(drive.prefix.size());
    if (cooling.contains(pack)) continue;
    // Checked between packs only, so the last pack may carry the total past the budget: with a
    // budget of 100 and 90 uploaded, another pack still starts.
    if (out.uploaded >= policy.byte_budget || !hooks.may_go_on(policy)) break;
    const uint64_t total = static_cast<uint64_t>(c.total);
    Outcome outcome = run(drive, pack, total / 2);
    // A branch returns true to end the loop; only an error that is not about the pack does.
    bool stop = std::visit(
        platform::Overloaded{
            [&](Compacted& done) {
              out.uploaded += done.uploaded;
              out.relocations.push_back(std::move(done.relocation));
              return false;
            },
            [&](LeftAsIs& left) {
              out.left.push_back(Left{pack, std::move(left.reason)});
              return false;
            },
            [&](TooMuchLive& live) {
              out.left.push_back(
                  Left{pack, std::to_string(live.live) + " of at least " + std::to_string(total) + " bytes are live"});
              return false;
            },
            [&](CompactError& error) {
              if (error.about_the_pack()) {
                out.left.push_back(Left{pack, error.display()});
                return false;
              }
              out.stopped = std::move(error);
              return true;
            },
        },
        outcome);
    if (stop) break;
  }
  return out;
}

}  // namespace pelk::compact
