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
}

}  // namespace pelk::adopt
