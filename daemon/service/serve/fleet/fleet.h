// Fleet: the daemon's drive slots in discovery order, built once at start-up and never changed in
// length, and the whole cache budget. Shared by the listeners, every connection thread, the
// dispatcher and whatever mounts pending drives later (key handover, the start-up retries).
//
// Thread-safety: the slot list is fixed; each slot guards its own state. mount_pending may run on
// several threads at once: each drive opens at most once and its workers start once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "daemon/service/serve/fleet/slot.h"

namespace pelk::service {

// A discovered drive root, before its slot exists.
struct SlotPlan {
  std::string id;  // empty when none could be had
  std::string name;
  std::string root;
  std::optional<uint64_t> limit;  // a lower cache limit from the drive's storage record
};

// Starts an opened drive's workers.
using WorkerStarter = std::function<void(const std::shared_ptr<Daemon>&)>;

class Fleet {
 public:
  // budget_mb: the whole cache budget in MiB. Each slot gets the budget (or its lower limit) and a
  // hot share of min(budget, 2 GiB) divided by the number of drives.
  Fleet(std::vector<SlotPlan> plans, uint64_t budget_mb, uint64_t workers, DriveOpener open = {},
        WorkerStarter start = {});

  uint64_t budget() const { return budget_; }
  size_t size() const { return slots_.size(); }
  // nullptr when the position is beyond the slots.
  Slot* slot(size_t position) const { return position < slots_.size() ? slots_[position].get() : nullptr; }
  // "the fleet (no drives yet)" when the position is beyond the slots.
  std::string slot_name(size_t position) const;

  // Mounts every pending slot in order, starting the workers of each drive it opened; answers how
  // many it opened. Why a slot stays pending is said when it differs from what its last failed
  // mount said, so rounds of retries on one cause say it once.
  size_t mount_pending();
  // The same, for the pending slots whose refusal time alone may clear (Slot::waits_on_time).
  size_t mount_waiting_on_time();
  // The same, for the pending slots whose index another live process writes (Slot::held_elsewhere).
  size_t mount_held_elsewhere();

 private:
  size_t mount_where(const std::function<bool(const Slot&)>& worth_trying);

  uint64_t budget_;
  std::vector<std::unique_ptr<Slot>> slots_;
  DriveOpener open_;
  WorkerStarter start_;
};

// The verified-plaintext share of one drive: the smaller of budget and 2 GiB, over the number of
// drives (at least 1).
uint64_t hot_share(uint64_t budget, size_t drives);

}  // namespace pelk::service
