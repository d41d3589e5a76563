// What the General page writes: the startup row's caption, each notice kind's title and the one
// notice at the foot of the page.
//
// Thread-safety: pure functions, any thread.
#pragma once

#include <optional>
#include <string>

#include "app/services/settings/model/device_settings_state.h"
#include "app/services/settings/model/notification_kind.h"
#include "app/services/settings/settings_outcome.h"

namespace pelk::app::views {

// The startup row's caption: the system's state when it holds the switch, else what the switch as
// shown (`effectiveOn`) means.
std::string loginCaption(DeviceSettingsState::Login login, bool effectiveOn);
// The row title of a notice kind, such as "A save finished landing".
std::string notificationTitle(NotificationKind kind);
// The foot notice: the sentence of an outcome that did not succeed, else the snapshot's save
// error, else none. A succeeded outcome never shows here.
std::optional<std::string> generalLastNotice(const std::optional<SettingsOutcome>& outcome,
                                             const std::optional<std::string>& saveError);

}  // namespace pelk::app::views
