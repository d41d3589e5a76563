#include "daemon/core/publication/adopt/in_budget.h"

#include <cstddef>

#include "daemon/core/index/retain/retain.h"
#include "daemon/core/publication/adopt/apply_batch.h"
#include "daemon/core/publication/adopt/apply_one.h"
#include "daemon/core/publication/adopt/cursor.h"
#include "daemon/core/publication/adopt/resolve.h"
#include "daemon/core/publication/adopt/state.h"

namespace pelk::adopt {

namespace {

// The batch failed on a manifest it needed: the first change of the batch whose fetch failed. A
// refusal before it ended the batch there, unless a walk went on past it.
std::optional<AdoptError> fetch_failure(const std::vector<Change>& batch, const ManifestsByKey& got, bool walking) {
  for (const Change& change : batch) {
    if (change.tombstone || !change.manifest_key) continue;
    auto it = got.find(*change.manifest_key);
    if (it == got.end()) continue;
    if (it->second.kind == Got::Kind::Refused) {
      if (walking) continue;
      return std::nullopt;
    }
    if (it->second.kind == Got::Kind::Failed)
      return AdoptError(AdoptError::Fetch{change.public_id, change.version, it->second.text});
  }
  return std::nullopt;
}

}  // namespace

AdoptResult<Applied> in_budget(sql::Conn& conn, const ApplyScope& scope, const std::vector<Change>& changes,
                               const Fetcher& fetcher, CursorMove cursor) {
  const AfterBatch move_cursor = [&](sql::Conn& k, const BatchApplied& b) -> index::IndexResult<void> {
    if (!cursor.advance) return {};
    uint64_t seq = 0;
    if (b.last_seq) {
      seq = *b.last_seq;
    } else {
      PELK_ASSIGN(State now, state(k));
      seq = now.seq;
    }
    return set_cursor(k, cursor.incarnation, seq);
  };

  Applied total;
  if (changes.empty()) {
    // An empty page (every feed pass of a drive at rest) has nothing to apply; its batch would only
    // write the cursor. Where the cursor already stands there, the batch is not run: its
    // transaction at full durability, and the temporary triggers it makes and drops (which have
    // every statement of this connection prepared again), would move the index for every other
    // connection that keeps its last answers while nothing moved.
    if (!cursor.advance) return total;
    PELK_ASSIGN(State now, state(conn));
    if (now.incarnation == cursor.incarnation && now.cursor == format_cursor(cursor.incarnation, now.seq)) return total;
  }
  size_t from = 0;
  do {
    // The live changes from here on whose manifest must be in hand; one whose need cannot be
    // decided is fetched too.
    std::vector<Change> wanted;
    std::vector<size_t> at;
    for (size_t i = from; i < changes.size(); ++i) {
      const Change& change = changes[i];
      if (change.tombstone || !change.manifest_key) continue;
      auto needed = needs(conn, change, scope.walking);
      if (needed.ok() && !*needed) continue;
      wanted.push_back(change);
      at.push_back(i);
    }
    Fetched fetched = fetch_some(scope.identity, wanted, fetcher);
    const size_t end = fetched.taken < wanted.size() ? at[fetched.taken] : changes.size();
    const std::vector<Change> batch(changes.begin() + static_cast<std::ptrdiff_t>(from),
                                    changes.begin() + static_cast<std::ptrdiff_t>(end));

    auto applied = apply_batch(conn, scope, batch, fetched.got, move_cursor);
    if (!applied.ok()) {
      if (applied.error().display() == manifest_not_fetched().display()) {
        if (auto fault = fetch_failure(batch, fetched.got, scope.walking)) return Err(std::move(*fault));
      }
      return Err(AdoptError(std::move(applied).error()));
    }
    add(total, applied->applied);
    if (total.refused) break;
    from = end;
  } while (from < changes.size());
  return total;
}

}  // namespace pelk::adopt
