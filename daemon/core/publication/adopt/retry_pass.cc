/*
 * Picks the deferred changes whose cause has cleared, fetches their manifests, and applies them in
 * one transaction per round. Fetching happens before the transaction opens, so no write waits on
 * it. A folder applied in one round can make its children ready in the next, and the set of tried
 * manifest keys keeps later rounds from fetching the same one again.
 */
#include "daemon/core/publication/adopt/retry_pass.h"

#include <set>
#include <string>
#include <vector>

#include "daemon/core/index/retain/retain.h"
#include "daemon/core/publication/adopt/apply_batch.h"
#include "daemon/core/publication/adopt/as_remote.h"
#include "daemon/core/publication/adopt/deferred.h"
#include "daemon/core/publication/adopt/lookups.h"
#include "daemon/core/publication/adopt/retry.h"

namespace pelk::adopt {

using index::IndexResult;

namespace {

// Whether the live file still has local work that keeps another Mac's version waiting.
IndexResult<bool> local_work(sql::Conn& conn, int64_t id) {
  // Work is a dirty manifest, owed bytes, a pending publication or a lost race; any one is enough.
  // An id without a row gives false.
  PELK_ASSIGN(auto busy,
              conn.query_int("SELECT EXISTS (SELECT 1 FROM files f WHERE f.id = ?1 AND (f.id IN (SELECT id FROM "
                             "manifest_dirty) OR f.owed_bytes > 0 "
                             "OR EXISTS (SELECT 1 FROM publication_pending q WHERE q.public_id = f.public_id) "
                             "OR EXISTS (SELECT 1 FROM publication p WHERE p.public_id = f.public_id AND p.conflict "
                             "IS NOT NULL)))",
                             id));
  return busy.value_or(0) != 0;
}

// Only a filter on what is worth fetching; apply_one still decides and may defer the change again.
// Reasons without a test here, such as a cycle, are tried in each pass.
IndexResult<bool> ready(sql::Conn& conn, const ApplyScope& scope, const Deferred& row) {
  const Change& change = row.change;
  if (row.reason == "pending") {
    PELK_ASSIGN(std::optional<int64_t> id, live_id(conn, change.public_id));
    if (!id) return true;
    if (scope.restored) return true;
    PELK_ASSIGN(std::optional<Pub> held, publication(conn, change.public_id));
    // A lost race this version settles: the winner it lost to is not newer than this version.
    if (held && held->conflict && static_cast<uint64_t>(*held->conflict) <= change.version) return true;
    PELK_ASSIGN(bool busy, local_work(conn, *id));
    return !busy;
  }
  if (row.reason == "parent" && row.parent) {
    PELK_ASSIGN(Canonical folder, canonical(conn, *row.parent));
    PELK_ASSIGN(std::optional<int64_t> here, live_folder(conn, folder.key));
    return here.has_value();
  }
  return true;
}

}  // namespace

AdoptResult<Applied> retry_pass(sql::Conn& conn, const ApplyScope& scope, const Fetcher& fetcher) {
  ApplyScope quiet = scope;
  quiet.quiet = true;
  std::set<std::string> tried;
  Applied total;
  while (true) {
    PELK_ASSIGN(std::vector<Deferred> rows, deferred(conn));
    if (rows.empty()) return total;
    size_t ready_count = 0;
    std::vector<Change> live;
    for (const Deferred& row : rows) {
      // Tombstones need no manifest, so they are never held back here. Live changes without a key
      // share the empty string.
      if (!row.change.tombstone && tried.count(row.change.manifest_key.value_or(""))) continue;
      PELK_ASSIGN(bool go, ready(conn, scope, row));
      if (!go) continue;
      ++ready_count;
      if (!row.change.tombstone) live.push_back(row.change);
    }
    // Nothing has cleared: no transaction is spent on it.
    if (ready_count == 0) return total;

    Fetched fetched = fetch_some(scope.identity, live, fetcher);
    // The fetch may take only the first part of the list; what it did not take stays untried for a
    // later round.
    for (size_t i = 0; i < fetched.taken; ++i) tried.insert(live[i].manifest_key.value_or(""));
    ManifestsByKey got = std::move(fetched.got);
    PELK_ASSIGN(Applied round, retain::full(conn, kApplyLabel, [&](sql::Conn& k) -> IndexResult<Applied> {
                  return outbox::as_remote(k, [&](sql::Conn& in) { return retry(in, quiet, got); });
                }));
    add(total, round);
    // A round that applied nothing still continues while some ready changes were not fetched,
    // since one of those may apply.
    if (round.retried == 0 && fetched.taken == live.size()) return total;
  }
}

}  // namespace pelk::adopt
