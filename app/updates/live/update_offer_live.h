// The offer model over the application's state: its clock waking with the machine's returns from
// sleep, the defaults' reminder, the safe-moment reading over the drive list's mounts, the
// transfer rows and the shared daemon client, and the main window opened by the state.
// Ownership and threads: the state's builder of kept models calls it once; GUI thread.
#pragma once

#include <memory>

#include "app/updates/update_offer_model.h"

namespace pelk::spine {
class AppState;
}

namespace pelk::app::updates {

// The live model; `recheck` asks the update controller for a check (none: nothing).
std::shared_ptr<UpdateOfferModel> liveOfferModel(spine::AppState& state, std::function<void()> recheck = {});

}  // namespace pelk::app::updates
