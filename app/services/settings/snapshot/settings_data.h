// SettingsData: everything the settings, team, account and drive pages draw, built afresh from the
// live models each time they change (settings_snapshot.h). Equal when every field is.
//
// Thread-safety: a plain value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/live/live_settings_team.h"
#include "app/services/settings/model/account_settings_state.h"
#include "app/services/settings/model/device_settings_state.h"
#include "app/services/settings/model/drive_settings.h"
#include "app/services/settings/model/settings_context.h"
#include "app/services/settings/model/storage_state.h"
#include "app/services/settings/model/updates_state.h"

namespace pelk::app::views {

struct SettingsData {
  SettingsContext context;
  DeviceSettingsState device;
  StorageState storage;
  std::vector<DriveSettings> drives;
  std::vector<std::string> colours;  // the drive colour names the application ships
  AccountSettingsState account;
  UpdatesState updates;
  std::optional<OrgState> organization;

  bool operator==(const SettingsData&) const = default;
};

}  // namespace pelk::app::views
