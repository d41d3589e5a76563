// PinBook: a drive's bookkeeping of pins in motion, each part behind its own lock: the free-up
// table (items a free-up is releasing, and whether a pin took them back meanwhile) and the paused
// set (pins sleeping between retries, shown as retrying rather than stopped).
//
// Lock order: the free-up table before the main index lock; the paused set is never held with
// another lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace pelk::pins {

struct FreeUp {
  uint32_t requests = 0;    // free-ups in flight that will release the item
  bool kept_again = false;  // pinned again since the last free-up began
};

struct PinBook {
  std::mutex free_ups_lock;
  std::map<int64_t, FreeUp> free_ups;
  std::mutex paused_lock;
  std::set<int64_t> paused;
};

}  // namespace pelk::pins
