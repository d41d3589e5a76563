#include "app/updates/update_controller.h"

namespace pelk::app::updates {

UpdateController::UpdateController() : log_(desktop::appLogger("host")) {}

void UpdateController::checkIfDue(const std::string& reason) {
  log_.debug("update check (%{public}s): no update feed in this build", reason);
}

}  // namespace pelk::app::updates
