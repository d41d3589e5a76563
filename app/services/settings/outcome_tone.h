// The tone of the line that shows a settings change's outcome, on every page that shows one:
// success for done, quiet while a change is under way, is still to come or met no connection,
// warning when it failed or met someone else's change.
//
// Thread-safety: pure functions.
#pragma once

#include <QString>

#include <optional>

#include "app/services/settings/model/notice_tone.h"
#include "app/services/settings/settings_outcome.h"

namespace pelk::app::views {

NoticeTone outcomeTone(SettingsOutcome::Kind kind);
inline NoticeTone outcomeTone(const SettingsOutcome& outcome) { return outcomeTone(outcome.kind()); }
// The tone's name as the views take it ("success", "quiet", "warning"); quiet before any answer.
QString outcomeToneName(const std::optional<SettingsOutcome>& outcome);

}  // namespace pelk::app::views
