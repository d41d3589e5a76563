/*
 * Turns a lease into a snapshot of its facts and keeps the latest one for other threads. Readers
 * get copies, so one taken before drop_write_client still holds the write client.
 */
#include "daemon/service/drives/credentials/layout_slot.h"

namespace pelk::service {

Leased LayoutSlot::leased(const lease::Lease& lease) {
  lease::LayoutFacts f = lease.layout_facts();
  Leased out{f.layout, f.scope, f.prefix, f.write_prefix, nullptr};
  if (lease.write) {
    // A write prefix of "w/" puts keys under "w/p"; without a write credential the client stays
    // null.
    out.write_client = std::make_shared<const s3::R2>(s3::R2::with_prefix(lease.write->client(), lease.write->prefix + "p"));
  }
  return out;
}

std::optional<Leased> LayoutSlot::get() const {
  std::lock_guard<std::mutex> lock(mu_);
  return current_;
}

void LayoutSlot::put(Leased leased) {
  std::lock_guard<std::mutex> lock(mu_);
  current_ = std::move(leased);
}

void LayoutSlot::drop_write_client() {
  std::lock_guard<std::mutex> lock(mu_);
  if (current_) current_->write_client.reset();
}

std::optional<uint64_t> LayoutSlot::pinned() const {
  if (pinned_layout_2()) return uint64_t{2};
  return std::nullopt;
}

}  // namespace pelk::service
