// Telling a campaign how a landing ended: once the landing is over, its driver says
// "landed LABEL VERSION" or "ended LABEL", naming the save by LABEL (its key in the run that made
// it, its copy's path in a run that resumed it).
//
// Thread-safety: any thread; the end is said by a task on the runtime.
#pragma once

#include <memory>
#include <string>

#include <asio/any_io_executor.hpp>

#include "smb/adapter/link/landing.h"
#include "tools/campaign/driver_lines.h"

namespace pelk::campaign {

void tell_end(const asio::any_io_executor& runtime, std::shared_ptr<smb::adapter::Landing> landing, std::string label,
              DriverLines& lines);

}  // namespace pelk::campaign
