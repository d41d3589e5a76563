/*
 * Tracks how far a copy is filled from byte 0 without a gap while writes arrive in any order. A
 * write that starts at or below `written` raises it and then absorbs the `waiting` ranges it now
 * reaches; one that starts beyond it is stored there, start mapped to end. A truncation pulls both
 * back. Either gives the session up when it reaches below `offered_end`.
 */
#include "smb/adapter/file/staging_book.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace pelk::smb::adapter {

void note_write(Stager& stager, uint64_t offset, uint64_t count) {
  if (count == 0 || !stager.usable) return;
  if (offset < stager.offered_end) {
    stager.give_up(
        fmt::format("a write at byte {} landed below the {} bytes already offered", offset, stager.offered_end));
    return;
  }
  uint64_t end = 0;
  if (__builtin_add_overflow(offset, count, &end)) end = std::numeric_limits<uint64_t>::max();
  if (stager.written < offset) {
    uint64_t& recorded = stager.waiting[offset];
    // A new entry starts at zero, and a shorter rewrite at the same offset keeps the longer end.
    recorded = std::max(recorded, end);
    if (stager.waiting.size() > kMostWaitingRanges) {
      stager.give_up(fmt::format("more than {} out-of-order ranges were waiting on a gap at byte {}",
                                 kMostWaitingRanges, stager.written));
    }
    return;
  }
  stager.written = std::max(stager.written, end);
  // With 10-20 and 20-30 waiting, a write of 0-10 ends with `written` at 30.
  while (!stager.waiting.empty() && stager.waiting.begin()->first <= stager.written) {
    stager.written = std::max(stager.written, stager.waiting.begin()->second);
    stager.waiting.erase(stager.waiting.begin());
  }
}

void note_truncate(Stager& stager, uint64_t size) {
  if (stager.commit_progress && stager.commit_progress->high_water() > size) {
    // The record only rises; a cut below it starts a new one.
    stager.commit_progress = std::make_shared<ProgressRecord>();
    stager.commit_progress->raise(size);
  }
  // With nothing offered yet, emptying the copy makes even an unusable session usable again.
  if (size == 0 && stager.offered_end == 0 && !stager.given_up) {
    stager.usable = true;
    stager.written = 0;
    stager.waiting.clear();
    return;
  }
  if (!stager.usable) return;
  if (size < stager.offered_end) {
    stager.give_up(
        fmt::format("a truncate to {} bytes cut below the {} bytes already offered", size, stager.offered_end));
    return;
  }
  stager.written = std::min(stager.written, size);
  for (auto it = stager.waiting.begin(); it != stager.waiting.end();) {
    if (it->first >= size) {
      it = stager.waiting.erase(it);
    } else {
      // Cut to 15, a waiting 10-20 becomes 10-15.
      it->second = std::min(it->second, size);
      ++it;
    }
  }
}

}  // namespace pelk::smb::adapter
