/*
 * Folds one part's result into a running total; the order of calls decides which stuck change and
 * which refusal it keeps, since the earliest one added wins.
 */
#include "daemon/core/publication/adopt/applied.h"

namespace pelk::adopt {

void add(Applied& total, const Applied& part) {
  total.recorded += part.recorded;
  total.skipped += part.skipped;
  total.deferred += part.deferred;
  total.resolved += part.resolved;
  total.retried += part.retried;
  total.stuck += part.stuck;
  if (!total.first_stuck) total.first_stuck = part.first_stuck;
  if (!total.refused) total.refused = part.refused;
  total.refused_heads.insert(total.refused_heads.end(), part.refused_heads.begin(), part.refused_heads.end());
}

}  // namespace pelk::adopt
