// Fetching pinned files: warm_all hands a list of files to one new thread that fetches them one
// after the other with warm_one, at most two pins fetching at once across the daemon, retrying with
// growing pauses while the object store is briefly unreachable and recording a pin failure when it
// gives up.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "daemon/service/serve/fleet/drive.h"
#include "daemon/service/read/pins/pin_slots.h"

namespace pelk::pins {

// How warm_one sleeps between retries; tests hand in one that does not.
using Nap = std::function<void(std::chrono::seconds)>;
void real_nap(std::chrono::seconds pause);

// Starts fetching the files on one new thread; ids already fetching or being freed up are left.
void warm_all(const std::shared_ptr<service::Daemon>& drive, const std::vector<int64_t>& ids);

// Fetches one pinned file completely on the calling thread, holding one of the slots meanwhile.
void warm_one(service::Daemon& drive, int64_t id, PinSlots& slots = PinSlots::daemon_wide(),
              const Nap& nap = real_nap);

// The pause before retry n (1-based): 2 s, doubling.
std::chrono::seconds retry_pause(uint32_t attempt);

}  // namespace pelk::pins
