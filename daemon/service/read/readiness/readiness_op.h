// Operation 45: how ready an item, or the whole drive, is to be used away from the network: its
// files counted by readiness, what the read-back passes found, and the last weighing of what is
// kept offline against the disk with the largest pins that do not fit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/serve/wire/connection_handler.h"

namespace pelk::readiness {

inline constexpr uint64_t kWholeDrive = ~uint64_t{0};
// Fields 1 to 14 of the reply, before the shortfall entries.
inline constexpr size_t kReadinessHead = 92;

inline constexpr uint8_t kComplete = 0x01;
inline constexpr uint8_t kSomeUnverified = 0x02;
inline constexpr uint8_t kStorageUnverifiable = 0x04;

wire::OpResult readiness(service::Daemon& drive, const wire::Request& request);

}  // namespace pelk::readiness
