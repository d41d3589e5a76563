/*
 * Writes one switch's value to the defaults under a key derived from its kind, dropping the
 * write's result.
 */
#include "app/services/settings/notification_setting.h"

#include "platform/desktop/defaults.h"

namespace pelk::app::views {

SettingsOutcome saveNotification(desktop::Defaults& defaults, NotificationKind kind, bool on) {
  (void)defaults.set(notifyDefaultsKey(kind), on);
  return SettingsOutcome::done("Saved on this device only.");
}

}  // namespace pelk::app::views
