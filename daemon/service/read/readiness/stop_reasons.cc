/*
 * Turns a stopped pin's failure text and the store's state into its way out. A failure for lack of
 * room is checked against the disk first; other failures go by the store's state. The cache and
 * index locks are taken one after the other, never nested.
 */
#include "daemon/service/read/readiness/stop_reasons.h"

#include <mutex>

#include "daemon/core/index/index.h"
#include "daemon/service/read/pins/pin_room.h"
#include "daemon/service/read/files/room.h"
#include "daemon/service/read/readiness/weighing.h"

namespace pelk::readiness {

Result<uint8_t, std::string> StopReasons::by_reach() {
  if (!retry_) {
    auto owed = retry_owed(drive_, state_);
    if (!owed.ok()) return Err(owed.error());
    retry_ = *owed;
  }
  switch (state_) {
    case reach::ReachState::Unconfigured:
    case reach::ReachState::Denied: return uint8_t{2};
    // 0 is none of the three ways out: the store is online and no retry is owed.
    case reach::ReachState::Online: return uint8_t{*retry_ ? uint8_t{1} : uint8_t{0}};
    case reach::ReachState::Unknown:
    case reach::ReachState::Unreachable: return uint8_t{1};
  }
  return uint8_t{1};
}

Result<uint8_t, std::string> StopReasons::of(int64_t id, const std::string& reason) {
  if (!service::lacked_room(reason)) return by_reach();
  if (!room_) {
    std::lock_guard<std::mutex> held(drive_.cache->mu);
    auto asked = drive_.cache->room();
    if (!asked.ok()) return Err(asked.error().text());
    room_ = *asked;
  }
  uint8_t fits = 0;
  {
    std::lock_guard<std::mutex> held(*drive_.index_lock);
    auto asked = pins::fits_again(*drive_.index, id, reason, room_->headroom, room_->reclaimable);
    if (!asked.ok()) return Err(asked.error().display());
    fits = *asked;
  }
  if (fits == 1) return uint8_t{3};
  if (fits == 2) return by_reach();
  // The space is there again, so what remains depends on the store: sign in, or try again.
  const bool sign_in = state_ == reach::ReachState::Unconfigured || state_ == reach::ReachState::Denied;
  return static_cast<uint8_t>(sign_in ? 2 : 1);
}

}  // namespace pelk::readiness
