/*
 * Reduces a feed page to the unbroken run of changes that follows the stored seq and hands it to
 * `in_budget` along with the cursor move. The stored state is checked against the page's cursor
 * before any change is looked at, so a refused page leaves the index untouched. `retry_pass` runs
 * only if that run was not refused, and its counts are added to the same total.
 */
#include "daemon/core/publication/adopt/apply_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "daemon/core/publication/adopt/cursor.h"
#include "daemon/core/publication/adopt/in_budget.h"
#include "daemon/core/publication/adopt/retry_pass.h"
#include "daemon/core/publication/adopt/state.h"
#include "platform/log.h"

namespace pelk::adopt {

AdoptResult<Applied> apply_page(sql::Conn& conn, const Identity& identity, const Page& page, const Fetcher& fetcher) {
  PELK_ASSIGN(CursorAt at, parse_cursor(page.cursor));
  PELK_ASSIGN(State now, state(conn));
  if (now.walking) return Err(AdoptError(AdoptError::Walking{true}));
  if (now.incarnation && *now.incarnation != at.incarnation) {
    log_line("pelkos-core: the change feed is at incarnation " + std::to_string(at.incarnation) +
             " and this index converged under " + std::to_string(*now.incarnation) +
             ": the authority was restored, and this Mac resyncs by walking every head");
    return Err(AdoptError(AdoptError::Incarnation{*now.incarnation, at.incarnation}));
  }

  // What is new, in seq order (the page's order among equal seqs), each seq once.
  std::vector<Change> fresh;
  for (const Change& change : page.changes)
    if (change.seq > now.seq) fresh.push_back(change);
  // Stable, because `std::unique` keeps the first of equal neighbours: of two changes with one
  // seq, the one earlier in the page survives.
  std::stable_sort(fresh.begin(), fresh.end(), [](const Change& a, const Change& b) { return a.seq < b.seq; });
  fresh.erase(std::unique(fresh.begin(), fresh.end(), [](const Change& a, const Change& b) { return a.seq == b.seq; }),
              fresh.end());

  // Counts the changes that continue the stored seq without a hole. With seq 10 stored, 11, 12, 14
  // gives 2 and 14 is dropped, while a page starting at 12 gives 0 and is a Gap.
  size_t in_step = 0;
  while (in_step < fresh.size() && fresh[in_step].seq == now.seq + in_step + 1) ++in_step;
  if (in_step == 0 && !fresh.empty()) return Err(AdoptError(AdoptError::Gap{now.seq, fresh.front().seq}));
  if (in_step < fresh.size()) {
    log_line("pelkos-core: a feed page jumps from seq " + std::to_string(now.seq + in_step) + " to " +
             std::to_string(fresh[in_step].seq) + "; applying only up to the gap, and the rest is asked for again");
    fresh.resize(in_step);
  }

  const ApplyScope scope{identity};
  PELK_ASSIGN(Applied total, in_budget(conn, scope, fresh, fetcher, CursorMove{true, at.incarnation}));
  if (!total.refused) {
    PELK_ASSIGN(Applied retried, retry_pass(conn, scope, fetcher));
    add(total, retried);
  }
  return total;
}

}  // namespace pelk::adopt
