// LayoutSlot: the facts of a drive's current lease (storage layout, scope, prefix and the write
// credential's client) as the drive's other workers see them. One per drive that leases through
// the gateway, shared by the drive's record and its workers.
//
// Thread-safety: any thread may call any method. The lock is held only to copy, replace or trim
// the current lease; the pinned flag is atomic and read and set outside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "daemon/remote/lease/lease.h"
#include "daemon/remote/s3/r2.h"

namespace pelk::service {

// The scope of a credential that can write.
inline constexpr std::string_view kReadWriteScope = "object-read-write";

struct Leased {
  std::optional<uint64_t> storage_layout;
  std::string scope;
  std::string prefix;
  std::optional<std::string> write_prefix;  // present only with a write credential
  // Signed with the write credential and keyed under the write prefix with "p" appended; present
  // exactly when the write credential is.
  std::shared_ptr<const s3::R2> write_client;
};

class LayoutSlot {
 public:
  // The facts of a lease and its write client; no I/O.
  static Leased leased(const lease::Lease& lease);

  std::optional<Leased> get() const;
  void put(Leased leased);
  // Drops the write client of the current lease (the rest of it stays).
  void drop_write_client();

  // Set, never cleared, once the drive is known to be storage layout 2.
  void pin_layout_2() { pinned_2_.store(true, std::memory_order_release); }
  bool pinned_layout_2() const { return pinned_2_.load(std::memory_order_acquire); }
  // The pinned layout in the form the layout check takes.
  std::optional<uint64_t> pinned() const;

 private:
  mutable std::mutex mu_;
  std::optional<Leased> current_;  // guarded by mu_
  std::atomic<bool> pinned_2_{false};
};

}  // namespace pelk::service
