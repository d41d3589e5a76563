/*
 * Spaces out repeated reports by a doubling, capped interval.
 */
#include "daemon/service/write/upload/owed.h"

#include <algorithm>

namespace pelk::service::upload {

std::chrono::nanoseconds doubled(std::chrono::nanoseconds delay) {
  return std::min<std::chrono::nanoseconds>(delay * 2, kLongestDelay);
}

bool Owed::due(Instant now) {
  if (!last) {
    last = now;
    return true;
  }
  // A refused call changes nothing, so frequent polling does not postpone the next report.
  if (now - *last < interval) return false;
  interval = doubled(interval);
  last = now;
  return true;
}

}  // namespace pelk::service::upload
