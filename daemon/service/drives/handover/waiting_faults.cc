/*
 * Looks up a drive's last fault under one lock; a first lookup creates a blank record and
 * read_well erases it, making the next cause news.
 */
#include "daemon/service/drives/handover/waiting_faults.h"

namespace pelk::service::handover {

bool WaitingFaults::news(const std::string& root, std::string_view cause) {
  std::lock_guard hold(lock_);
  return said_[root].news(cause);
}

void WaitingFaults::read_well(const std::string& root) {
  std::lock_guard hold(lock_);
  said_.erase(root);
}

WaitingFaults& waiting_faults() {
  static WaitingFaults faults;
  return faults;
}

}  // namespace pelk::service::handover
