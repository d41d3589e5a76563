// Space: the free-space ledger of one volume, shared by every store on it across all drives: the
// volume's free bytes, and the bytes promised to writes in flight. A write reserves its bytes before
// it starts and gives them back when its Reservation goes, so two writers cannot both take the last
// room above a floor.
//
// Thread-safety: a Space locks itself; share it through std::shared_ptr. The process-wide table of
// ledgers is guarded by its own mutex, held only to find or insert.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "daemon/core/cache/cache_error.h"
#include "platform/io_error.h"

namespace pelk::cache {

class Space;

// Bytes held on a ledger for one write in flight; dropping it gives them back.
class Reservation {
 public:
  Reservation() = default;
  Reservation(Reservation&& o) noexcept;
  Reservation& operator=(Reservation&& o) noexcept;
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  ~Reservation();

  uint64_t bytes() const { return bytes_; }
  const std::shared_ptr<Space>& space() const { return space_; }

 private:
  friend class Space;
  void give_back();
  std::shared_ptr<Space> space_;
  uint64_t bytes_ = 0;
};

class Space {
 public:
  // Answers the bytes free to unprivileged writes on the volume holding a path, or nothing when
  // they cannot be read.
  using Probe = std::function<std::optional<uint64_t>(const std::string& path)>;

  // The ledger of the volume holding path: one per device number, made on first use. Fails only
  // with the error of reading the path's metadata.
  static IoResult<std::shared_ptr<Space>> of(const std::string& path);
  // A ledger that never knows the free space and says nothing about it: reservations against it
  // are admitted with no floor. A fresh store set starts with one until its volume's ledger is set.
  static std::shared_ptr<Space> placeholder();

  // Under the ledger's lock: reads the volume's free bytes at path; when they are known and
  // free - floor - reserved (each step floored at 0) is below needed, fails with DiskFull (mac set);
  // otherwise adds needed to the reserved total and answers the reservation. When the free bytes
  // cannot be read, says so once per ledger and admits the reservation.
  static Result<Reservation, CacheError> reserve(const std::shared_ptr<Space>& space, const std::string& path,
                                                 uint64_t needed, uint64_t floor);

  // The volume's free bytes (main probe), said once per ledger when they cannot be read.
  static std::optional<uint64_t> free(const std::shared_ptr<Space>& space, const std::string& path);
  // (answered, ((free - floor) floored at 0 - reserved) floored at 0).
  static std::pair<bool, uint64_t> headroom(const std::shared_ptr<Space>& space, const std::string& path,
                                            uint64_t floor);
  // (answered, (floor + needed + reserved - free) floored at 0), sums saturating.
  static std::pair<bool, uint64_t> shortfall(const std::shared_ptr<Space>& space, const std::string& path,
                                             uint64_t needed, uint64_t floor);
  struct Opportunistic {
    uint64_t headroom = 0;
    uint64_t free = 0;
    uint64_t reserved = 0;
  };
  // The headroom as the system would free space for opportunistic use; silent when unreadable.
  static std::optional<Opportunistic> opportunistic_headroom(const std::shared_ptr<Space>& space,
                                                             const std::string& path, uint64_t floor);

  uint64_t reserved() const;

  explicit Space(Probe probe, bool quiet = false) : probe_(std::move(probe)), quiet_(quiet) {}

 private:
  friend class Reservation;
  // The probe under mu_, saying once per ledger when it does not answer.
  std::optional<uint64_t> probe_locked(const std::string& path);
  Probe probe_;
  bool quiet_ = false;
  mutable std::mutex mu_;
  uint64_t reserved_ = 0;
  bool warned_ = false;
};

}  // namespace pelk::cache
