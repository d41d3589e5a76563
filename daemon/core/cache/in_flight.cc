/*
 * Ties one count to one owner; a null counter means nothing is owed.
 */
#include "daemon/core/cache/in_flight.h"

namespace pelk::cache {

InFlight::InFlight(std::shared_ptr<std::atomic<uint32_t>> counter) : counter_(std::move(counter)) {
  if (counter_) counter_->fetch_add(1, std::memory_order_acq_rel);
}

InFlight& InFlight::operator=(InFlight&& o) noexcept {
  if (this != &o) {
    // The count already held goes back first, or overwriting the pointer would leave it counted.
    give_back();
    counter_ = std::move(o.counter_);
  }
  return *this;
}

InFlight::~InFlight() { give_back(); }

void InFlight::give_back() {
  if (counter_) counter_->fetch_sub(1, std::memory_order_acq_rel);
  counter_.reset();
}

}  // namespace pelk::cache
