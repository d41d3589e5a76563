/*
 * Goes through the deferred changes in repeated rounds, pairing each live one with its fetched
 * manifest and handing it to apply_one. It reads the table again every round, because applying a
 * change can remove rows or clear another's cause. A round that applies nothing ends the loop.
 */
#include "daemon/core/publication/adopt/retry.h"

#include <set>
#include <string>
#include <vector>

#include "daemon/core/publication/adopt/apply_one.h"
#include "daemon/core/publication/adopt/deferred.h"
#include "daemon/core/publication/adopt/verify.h"

namespace pelk::adopt {

using index::IndexResult;

namespace {

IndexResult<std::vector<Change>> waiting(sql::Conn& conn) {
  PELK_ASSIGN(std::vector<Deferred> rows, deferred(conn));
  std::vector<Change> out;
  out.reserve(rows.size());
  for (Deferred& row : rows) out.push_back(std::move(row.change));
  return out;
}

}  // namespace

IndexResult<Applied> retry(sql::Conn& conn, const ApplyScope& scope, ManifestsByKey& fetched) {
  Applied out;
  std::set<std::string> stuck;
  // A child at seq 10 whose folder is at seq 20 is deferred again in the first round, which then
  // applies the folder; the second round places the child, and a third finds nothing to do.
  while (true) {
    bool progress = false;
    PELK_ASSIGN(std::vector<Change> changes, waiting(conn));
    for (const Change& change : changes) {
      const manifest::CommittedRow* manifest = nullptr;
      if (!change.tombstone) {
        if (!change.manifest_key) continue;
        auto got = fetched.find(*change.manifest_key);
        // A failed fetch says nothing about the change itself, so it waits and is not counted
        // stuck.
        if (got == fetched.end() || got->second.kind == Got::Kind::Failed) continue;
        std::optional<std::string> refusal = refusal_of(change, got->second);
        if (refusal) {
          // Another change may be the row's own, so the row stays for it, and this change, met
          // again on the next round, is not counted twice.
          if (!stuck.insert(change.public_id).second) continue;
          ++out.stuck;
          if (!out.first_stuck) out.first_stuck = Refused{change.public_id, *refusal, change.version, change.seq};
          if (got->second.kind == Got::Kind::Refused) fetched.erase(got);
          continue;
        }
        if (!got->second.row) continue;
        manifest = &*got->second.row;
      }
      PELK_ASSIGN(ApplyOutcome outcome, apply_one(conn, scope, change, manifest));
      switch (outcome) {
        case ApplyOutcome::Skipped:
          // A skipped change does not need its deferred row any more. Removing it is not progress,
          // as nothing was applied that could unblock another change.
          PELK_TRY(conn.run("DELETE FROM remote_ahead WHERE public_id = ?1 AND version <= ?2", change.public_id,
                            static_cast<int64_t>(change.version)));
          break;
        case ApplyOutcome::Deferred:
          break;
        case ApplyOutcome::Recorded:
        case ApplyOutcome::Resolved:
          ++out.retried;
          progress = true;
          break;
      }
    }
    if (!progress) return out;
  }
}

}  // namespace pelk::adopt
