/*
 * Holds the latest sign-in as one pair, replaced whole, behind a single process-wide instance.
 */
#include "daemon/service/drives/credentials/handover.h"

namespace pelk::service {

void Handover::hand(std::string org, std::string token) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    held_ = Session{std::move(org), std::move(token)};
  }
  generation_.fetch_add(1, std::memory_order_acq_rel);
}

std::optional<Session> Handover::held() const {
  std::lock_guard<std::mutex> lock(mu_);
  return held_;
}

Handover& session() {
  // Never deleted, so detached workers can still read it while the process exits.
  static Handover* one = new Handover();
  return *one;
}

}  // namespace pelk::service
