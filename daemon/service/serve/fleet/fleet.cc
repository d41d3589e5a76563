/*
 * Splits the cache budget over the drive slots at construction and mounts the pending ones later.
 * The public mount calls differ only in the predicate they give mount_where, which logs failures
 * and starts workers. That predicate is only a first look: the slot decides again under its own
 * lock.
 */
#include "daemon/service/serve/fleet/fleet.h"

#include <algorithm>
#include <utility>

#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service {

uint64_t hot_share(uint64_t budget, size_t drives) {
  // An empty fleet would otherwise divide by zero. Two drives on 64 MiB get 32 MiB each, well
  // under the 1 GiB ceiling.
  uint64_t n = std::max<uint64_t>(drives, 1);
  return std::min(budget / n, uint64_t{2147483648} / n);
}

Fleet::Fleet(std::vector<SlotPlan> plans, uint64_t budget_mb, uint64_t workers, DriveOpener open,
             WorkerStarter start)
    : budget_(budget_mb << 20), open_(std::move(open)), start_(std::move(start)) {
  uint64_t hot = hot_share(budget_, plans.size());
  for (auto& plan : plans) {
    uint64_t budget = plan.limit ? std::min(*plan.limit, budget_) : budget_;
    slots_.push_back(std::make_unique<Slot>(std::move(plan.id), std::move(plan.name), std::move(plan.root), budget,
                                            std::min(hot, budget), workers));
  }
}

std::string Fleet::slot_name(size_t position) const {
  const Slot* s = slot(position);
  return s ? s->name() : "the fleet (no drives yet)";
}

size_t Fleet::mount_pending() {
  return mount_where([](const Slot& slot) { return slot.pending(); });
}

size_t Fleet::mount_waiting_on_time() {
  return mount_where([](const Slot& slot) { return slot.waits_on_time(); });
}

size_t Fleet::mount_held_elsewhere() {
  return mount_where([](const Slot& slot) { return slot.held_elsewhere(); });
}

size_t Fleet::mount_where(const std::function<bool(const Slot&)>& worth_trying) {
  size_t opened = 0;
  for (auto& slot : slots_) {
    if (!worth_trying(*slot)) continue;
    auto mounted = slot->mount(open_);
    if (!mounted.ok()) {
      // Retries come every few seconds and on every key handover: a cause is said once, and
      // again only when it changes.
      const Slot::Unmounted& why = mounted.error();
      if (!why.repeated) {
        if (why.line) say(*why.line);
        say("not serving yet: " + why.reason);
      }
      continue;
    }
    // Another thread can open the slot between the predicate and the mount; that thread starts the
    // workers, so this one must not.
    if (!mounted->opened) continue;
    say(mounted->opened->label + ": mounted");
    if (start_) start_(mounted->opened);
    ++opened;
  }
  return opened;
}

}  // namespace pelk::service
