// What the General tab's colour line says after a colour was picked on the page, and which
// colour its tiles show: the mounted drive's own note about putting the colour into Files when it
// has one, else whether the pick is still applying, arrived, or stopped before it finished.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/settings/model/drive_settings.h"
#include "app/services/settings/settings_outcome.h"

namespace pelk::app::views {

// The page's own record of colour picks.
struct ColourPicks {
  std::optional<std::string> picked;  // the last pick the service did not refuse
  int64_t accepted = 0;               // picks the service accepted on this page; never goes down
  bool begun = false;                 // the last accepted pick has had time to start
  bool operator==(const ColourPicks&) const = default;
};

// A colour's name as shown: every "-" a space.
std::string colourShownName(std::string_view colour);
// None until a pick was accepted on the page; then the drive's note (failed when it begins "Could
// not" or says "did not", started when it ends "…", else done), else "Applying …" while the drive
// is busy, "Saved. …" once the drive wears the pick, the pick "wasn’t applied" once it had time to
// begin, else "Applying …".
std::optional<SettingsOutcome> colourOutcome(const DriveSettings& drive, const ColourPicks& picks);
// The drive's colour when the pick failed or conflicted; else the pick; else the drive's colour.
std::string shownColour(const DriveSettings& drive, const ColourPicks& picks);

}  // namespace pelk::app::views
