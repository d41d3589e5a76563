/*
 * Takes a list of changes and their fetched manifests through one transaction. Each change is
 * either settled here, as refused or malformed, or handed to apply_one, whose outcome is counted.
 * last_seq follows the changes that are done with, and the caller's callback reads it afterwards
 * to write its own rows in the same transaction. An error at any step is returned straight out, so
 * nothing of the batch is kept.
 */
#include "daemon/core/publication/adopt/apply_batch.h"

#include <sqlite3.h>

#include <utility>

#include "daemon/core/index/retain/retain.h"
#include "daemon/core/publication/adopt/apply_one.h"
#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/resolve.h"
#include "daemon/core/publication/adopt/verify.h"
#include "platform/log.h"

namespace pelk::adopt {

using index::IndexResult;

namespace {

void count(Applied& into, ApplyOutcome outcome) {
  switch (outcome) {
    case ApplyOutcome::Recorded:
      ++into.recorded;
      break;
    case ApplyOutcome::Skipped:
      ++into.skipped;
      break;
    case ApplyOutcome::Deferred:
      ++into.deferred;
      break;
    case ApplyOutcome::Resolved:
      ++into.resolved;
      break;
  }
}

}  // namespace

IndexResult<BatchApplied> apply_changes(sql::Conn& conn, const ApplyScope& scope, const std::vector<Change>& changes,
                                        const ManifestsByKey& fetched) {
  BatchApplied out;
  for (const Change& change : changes) {
    const manifest::CommittedRow* manifest = nullptr;
    const bool live_with_key = !change.tombstone && change.manifest_key;
    if (live_with_key) {
      auto got = fetched.find(*change.manifest_key);
      if (got != fetched.end()) {
        // A failed fetch says nothing about the manifest itself, so it fails the batch instead of
        // counting as a refusal; the change can then be tried again.
        if (got->second.kind == Got::Kind::Failed) return Err(manifest_not_fetched());
        std::optional<std::string> refusal = refusal_of(change, got->second);
        if (refusal) {
          Refused refused{change.public_id, std::move(*refusal), change.version, change.seq};
          if (!scope.walking) {
            out.applied.refused = std::move(refused);
            // last_seq is not moved to this change: with seq 6 applied and seq 7 refused, the
            // callback sees 6.
            return out;
          }
          // A walk goes on without the head: the authority holds it all the same, so a resync
          // must not take its file for one the authority lost.
          PELK_TRY(conn.run("INSERT OR IGNORE INTO heads_seen (public_id) VALUES (?1)", change.public_id));
          out.applied.refused_heads.push_back(std::move(refused));
          out.last_seq = change.seq;
          continue;
        }
        if (got->second.row) manifest = &*got->second.row;
      }
    }
    // Noted before the checks below, so a head that is skipped as malformed still counts as seen.
    if (scope.walking) PELK_TRY(conn.run("INSERT OR IGNORE INTO heads_seen (public_id) VALUES (?1)", change.public_id));
    if (!change.tombstone && !change.manifest_key) {
      log_line("pelkos-core: another Mac's version " + std::to_string(change.version) + " of " + change.public_id +
               " (feed seq " + std::to_string(change.seq) +
               ") is a live change naming no manifest; the feed is malformed there, and it is SKIPPED");
      ++out.applied.skipped;
      // Moving past the malformed change keeps it from being met again on the next pass.
      out.last_seq = change.seq;
      continue;
    }
    // A manifest that was not fetched matters only if the change still has to be applied. When
    // needs says no, apply_one gets a null manifest and settles the change without reading it.
    if (live_with_key && !manifest) {
      PELK_ASSIGN(bool needed, needs(conn, change, scope.walking));
      if (needed) {
        return Err(
            index::IndexError(sql::SqlError{SQLITE_ERROR, "not fetched: the index moved while the page was read"}));
      }
    }
    PELK_ASSIGN(ApplyOutcome outcome, apply_one(conn, scope, change, manifest));
    count(out.applied, outcome);
    out.last_seq = change.seq;
  }
  return out;
}

IndexResult<BatchApplied> apply_batch(sql::Conn& conn, const ApplyScope& scope, const std::vector<Change>& changes,
                                      const ManifestsByKey& fetched, const AfterBatch& after) {
  return retain::full(conn, kApplyLabel, [&](sql::Conn& k) -> IndexResult<BatchApplied> {
    return outbox::as_remote(k, [&](sql::Conn& in) -> IndexResult<BatchApplied> {
      PELK_ASSIGN(BatchApplied applied, apply_changes(in, scope, changes, fetched));
      // Runs only after the whole list went through, and its failure undoes the batch too.
      if (after) PELK_TRY(after(in, applied));
      return applied;
    });
  });
}

}  // namespace pelk::adopt
