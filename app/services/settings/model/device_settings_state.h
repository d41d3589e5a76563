// DeviceSettingsState: what the General page draws of this device: its login item, whether notices
// may show and which kinds are on, and the file manager extension. Equal when every field is.
//
// Thread-safety: a plain value.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/settings/model/notification_kind.h"

namespace pelk::app::views {

struct DeviceSettingsState {
  // on: the application opens at login; offInSystem: the person turned the login item off in the
  // system's settings; needsApproval: the login item waits for the person's approval there.
  enum class Login { on, off, offInSystem, needsApproval };

  bool loading = false;  // the login state is not known yet
  Login login = Login::off;
  std::optional<bool> notificationsAllowed;  // none while the system has not said
  std::set<NotificationKind> categoriesOn;
  std::vector<NotificationKind> kinds;  // the kinds the page lists, in order
  std::optional<bool> finderExtensionOn;  // none while the extension's state is unknown
  std::optional<std::string> saveError;

  bool operator==(const DeviceSettingsState&) const = default;
};

}  // namespace pelk::app::views
