/*
 * Holds one drive's place in the fleet as either a pending reason or an opened drive, behind a
 * shared lock. Queries take the lock shared; mount takes it exclusively and moves the slot from
 * pending to serving, after which no code here moves it back. A failed mount replaces the reason
 * and its flags, which decide the retry rounds that pick the slot up.
 */
#include "daemon/service/serve/fleet/slot.h"

#include <mutex>
#include <utility>

#include "daemon/core/durability/snapshot/room.h"
#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service {

// The first reason is built from `name_` because the parameter has been moved from; this needs
// `name_` to be initialised before `state_`.
Slot::Slot(std::string id, std::string name, std::string root, uint64_t budget, uint64_t hot, uint64_t workers)
    : id_(std::move(id)),
      name_(std::move(name)),
      root_(std::move(root)),
      budget_(budget),
      hot_(hot),
      workers_(workers),
      state_(Pending{name_ + ": this drive has not been opened yet"}) {}

std::string Slot::name() const {
  std::shared_lock lock(lock_);
  if (auto* drive = std::get_if<std::shared_ptr<Daemon>>(&state_)) return (*drive)->label;
  return name_;
}

bool Slot::pending() const {
  std::shared_lock lock(lock_);
  return std::holds_alternative<Pending>(state_);
}

bool Slot::waits_on_time() const {
  std::shared_lock lock(lock_);
  const auto* pending = std::get_if<Pending>(&state_);
  return pending != nullptr && pending->transient;
}

bool Slot::held_elsewhere() const {
  std::shared_lock lock(lock_);
  const auto* pending = std::get_if<Pending>(&state_);
  return pending != nullptr && pending->held;
}

// The caller gets its own shared pointer, so it can use the drive after the lock is released.
Result<std::shared_ptr<Daemon>, std::string> Slot::serving() const {
  std::shared_lock lock(lock_);
  if (auto* drive = std::get_if<std::shared_ptr<Daemon>>(&state_)) return *drive;
  return Err(std::get<Pending>(state_).reason);
}

Result<Slot::Mounted, Slot::Unmounted> Slot::mount(const DriveOpener& open) {
  // Held through the opener, so a second mount waits and then finds the drive serving. Queries on
  // this slot wait as well, for as long as the opening takes.
  std::unique_lock lock(lock_);
  if (std::holds_alternative<std::shared_ptr<Daemon>>(state_)) return Mounted{nullptr, true};
  auto failed = [this](std::string reason, std::optional<std::string> line, bool held = false) {
    // The holder's sentence carries its age, which grows from round to round: the same holder is
    // the same cause.
    const bool repeated = !failures_.news(held ? without_figures(reason) : reason);
    return Unmounted{std::move(reason), std::move(line), repeated};
  };
  // The state stays as it is, but the reason still passes through `failed`, so repeated rounds are
  // marked as repeats.
  if (!open) return Err(failed(std::get<Pending>(state_).reason, std::nullopt));
  OpenRequest request{name_, root_, budget_, hot_, workers_, snapshot::total_space(root_)};
  auto opened = open(request);
  if (!opened.ok()) {
    std::string reason = name_ + ": " + opened.error().text;
    const bool held = opened.error().held;
    // The reason is copied here and moved only on the next line; swapping the two would store a
    // moved-from string.
    state_ = Pending{reason, opened.error().transient, held};
    return Err(failed(std::move(reason), std::move(opened).error().line, held));
  }
  std::shared_ptr<Daemon> drive = std::move(opened).value();
  say(drive->label + ": up to " + std::to_string(budget_ >> 20) + " MB of the shared cache budget, " +
      std::to_string(hot_ >> 20) + " MB of it held as verified plaintext");
  state_ = drive;
  failures_.clear();
  return Mounted{drive, false};
}

}  // namespace pelk::service
