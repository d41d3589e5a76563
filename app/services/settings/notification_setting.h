#pragma once
// Switching one notification on or off on this device: the Bool under the kind's key in the
// defaults, then done "Saved on this device only.". The answer is done even when the file could
// not be written, as the page's switch already shows the choice; the next read of the defaults
// shows what holds.
//
// Thread-safety: as the defaults (any thread).
#include "app/services/settings/model/notification_kind.h"
#include "app/services/settings/settings_outcome.h"

namespace pelk::desktop {
class Defaults;
}

namespace pelk::app::views {

SettingsOutcome saveNotification(desktop::Defaults& defaults, NotificationKind kind, bool on);

}  // namespace pelk::app::views
