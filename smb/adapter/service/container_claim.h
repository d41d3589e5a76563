// Claiming the suite's group container at start-up, only for a process that runs with the
// person's own home: one started with another HOME (a test, a second copy pointed elsewhere)
// leaves the person's container alone.
//
// Thread-safety: no shared state; start-up calls it once on its one thread.
#pragma once

#include <optional>
#include <string>

#include "platform/paths.h"

namespace pelk::smb::adapter {

// The home folder of the user running the process as the user database gives it (not HOME), or
// none when it gives none.
std::optional<std::string> real_home();

// The line start-up logs after "pelkos-smb: ", or none. Claims the container only when the home
// the places were made from is the real home, compared component by component.
std::optional<std::string> claim_group_container(const platform::Places& places);
// The same with the real home given (what tests use to stand in for the person's home).
std::optional<std::string> claim_group_container(const platform::Places& places,
                                                 const std::optional<std::string>& real_home);

}  // namespace pelk::smb::adapter
