// The update controller over the application's state: the updater on a worker thread, asking the
// feed named by PELK_UPDATE_URL or the copy's share/pelkDrive/update-url under the built-in key
// (loopback http only in builds that check copies under the test key), staging beside the copy the
// person owns, or in the support folder for the administrator's;
// the swap's stages over the daemon, the drive list, the eject approval and the agents; the
// hand-over as an exchange of the staged folder with the installed one (the administrator's
// through pkexec and its helper, given 120 s), the old copy kept as pelkDrive.previous, and the
// program started again from the copy once this process has ended.
// Ownership and threads: the state's builder of kept models calls it once; GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/updates/update_controller.h"

namespace pelk::spine {
class AppState;
}

namespace pelk::app::updates {

// The controller; `quit` ends this process once the relaunch is set up.
std::shared_ptr<UpdateController> liveUpdateController(spine::AppState& state, UpdateOfferModel* offer,
                                                       std::function<void()> quit);

}  // namespace pelk::app::updates
