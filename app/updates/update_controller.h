// UpdateController: the update checker the application asks at its moments ("Tray opened", ...).
// This build carries no update feed, so there is never anything to ask: a check that is due says
// so in a debug line of the "host" log, with its reason, and nothing else happens. The feed, the
// automatic-check setting and the spacing between asks join with the updates subsystem.
//
// Ownership and threads: AppState makes one and keeps it for the life of the process; GUI thread.
#pragma once

#include <string>

#include "platform/desktop/app_log.h"

namespace pelk::app::updates {

class UpdateController {
 public:
  UpdateController();
  // Asks the feed in the background when automatic checks are on and enough time has passed;
  // with no feed, only the debug line.
  void checkIfDue(const std::string& reason);

 private:
  desktop::AppLogger log_;
};

}  // namespace pelk::app::updates
