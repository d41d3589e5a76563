/*
 * Names the notification kinds and reads whether one is switched on; the raw name is both what
 * parsing matches and the tail of the defaults key.
 */
#include "app/services/settings/model/notification_kind.h"

#include "platform/desktop/defaults.h"

namespace pelk::app::views {

std::string_view rawValue(NotificationKind kind) {
  switch (kind) {
    case NotificationKind::deviceWantsToJoin: return "deviceWantsToJoin";
    case NotificationKind::saveLanded: return "saveLanded";
    case NotificationKind::lowOnRoom: return "lowOnRoom";
    case NotificationKind::updateReady: return "updateReady";
  }
  return "";
}

std::optional<NotificationKind> notificationKindFromRaw(std::string_view raw) {
  for (NotificationKind kind : {NotificationKind::deviceWantsToJoin, NotificationKind::saveLanded,
                                NotificationKind::lowOnRoom, NotificationKind::updateReady}) {
    if (raw == rawValue(kind)) return kind;
  }
  return std::nullopt;
}

// Changing a raw name changes this key too: a stored false under the old key would no longer be
// found, and notificationIsOn would answer true again.
std::string notifyDefaultsKey(NotificationKind kind) { return "notify." + std::string(rawValue(kind)); }

bool notificationIsOn(NotificationKind kind, const desktop::Defaults& defaults) {
  return defaults.boolValue(notifyDefaultsKey(kind)).value_or(true);
}

}  // namespace pelk::app::views
