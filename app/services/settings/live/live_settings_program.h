// The program's pieces of the live settings service: its stores on each listed drive's own socket
// in the group container, this device's settings over the login unit, the desktop, the defaults,
// the cache and the safeguards, the control plane over the session vault and the account model's
// record, this device's sign-out through the devices list, and each drive's own actions over its
// mount, the cache and the files window.
//
// Thread-safety: the pieces are made and called on the GUI thread; the models given belong to the
// application and outlive the service (each is held weakly all the same).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/spine/agents/agent_control.h"
#include "app/services/settings/live/live_settings_service.h"

namespace pelk::spine {
class Safeguards;
}
namespace pelk::desktop {
class FileManager;
}
namespace pelk::app::account {
class AccountModel;
class FreshSignIn;
}  // namespace pelk::app::account
namespace pelk::app::updates {
class UpdateController;
}
namespace pelk::app::models {
class Transfers;
}

namespace pelk::app::views {

// The application's models the service's pieces reach; any may be missing (its piece is then not
// made, or does without it).
struct SettingsProgramModels {
  mounting::Drives* drives = nullptr;
  CacheModel* cache = nullptr;
  DevicesModel* devices = nullptr;
  models::FinderExtensionModel* finder = nullptr;
  models::Transfers* transfers = nullptr;
  account::AccountModel* account = nullptr;
  account::FreshSignIn* fresh = nullptr;
  spine::Safeguards* safeguards = nullptr;
  desktop::Defaults* defaults = nullptr;
  updates::UpdateController* updates = nullptr;
  std::shared_ptr<const desktop::FileManager> files;
  // The shared client on the daemon's own socket; none without a group container.
  const DaemonRequesting* fleet = nullptr;
  spine::AgentManager agents;
  // The group container the drives' sockets are in; none without one.
  std::optional<std::string> container;
};

// Fills `pieces`' stores, device, control, sign-out and drive actions from the program's models,
// with the notification defaults, the update check and the browser sign-in.
void joinProgram(LiveSettingsPieces& pieces, const SettingsProgramModels& models);

}  // namespace pelk::app::views
