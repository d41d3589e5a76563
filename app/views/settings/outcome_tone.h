// The tone of the line that shows a settings change's outcome, on every page that shows one:
// success for done, quiet while a change is under way, is still to come or met no connection,
// warning when it failed or met someone else's change.
//
// Thread-safety: pure functions.
#pragma once

#include "app/views/settings/model/notice_tone.h"
#include "app/views/settings/settings_outcome.h"

namespace pelk::app::views {

NoticeTone outcomeTone(SettingsOutcome::Kind kind);
inline NoticeTone outcomeTone(const SettingsOutcome& outcome) { return outcomeTone(outcome.kind()); }

}  // namespace pelk::app::views
