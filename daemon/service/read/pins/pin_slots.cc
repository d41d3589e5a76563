#include "daemon/service/read/pins/pin_slots.h"

#include <algorithm>

namespace pelk::pins {

PinSlots& PinSlots::daemon_wide() {
  // Never destroyed: the threads that fetch pins are detached, and one still fetching as the
  // process exits gives its slot back after static objects are gone.
  static PinSlots* const slots = new PinSlots;
  return *slots;
}

PinSlots::Held::~Held() {
  if (slots_) slots_->give_back(label_);
}

PinSlots::Held PinSlots::take(const std::string& label) {
  std::unique_lock<std::mutex> lock(mu_);
  freed_.wait(lock, [this] { return taken_.size() < capacity_; });
  taken_.push_back(label);
  return Held(this, label);
}

std::vector<std::string> PinSlots::taken() const {
  std::lock_guard<std::mutex> lock(mu_);
  return taken_;
}

void PinSlots::give_back(const std::string& label) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto at = std::find(taken_.begin(), taken_.end(), label);
    if (at != taken_.end()) taken_.erase(at);
  }
  freed_.notify_all();
}

}  // namespace pelk::pins
