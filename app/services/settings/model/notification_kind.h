// NotificationKind: the four notifications a person can switch on or off, each kept on this
// device as a Bool in the defaults under "notify." + its raw name.
//
// Thread-safety: pure functions but for notificationIsOn, which reads the defaults it is given (the
// defaults are safe from any thread).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::desktop {
class Defaults;
}

namespace pelk::app::views {

enum class NotificationKind { deviceWantsToJoin, saveLanded, lowOnRoom, updateReady };

// The case names: "deviceWantsToJoin", "saveLanded", "lowOnRoom", "updateReady".
std::string_view rawValue(NotificationKind kind);
// Exactly one of the raw values (case-sensitive); anything else is none.
std::optional<NotificationKind> notificationKindFromRaw(std::string_view raw);
// "notify." + the raw name, such as "notify.saveLanded".
std::string notifyDefaultsKey(NotificationKind kind);
// The Bool under the kind's key; a key that is missing or holds anything but a Bool is on, since
// every notification is on until the person switches it off.
bool notificationIsOn(NotificationKind kind, const desktop::Defaults& defaults);

}  // namespace pelk::app::views
