// The line under a drive's settings title and its symbol: who shared the drive, or to whom the
// shown tab's settings apply.
//
// Thread-safety: pure functions.
#pragma once

#include <string>

#include "app/services/settings/model/drive_settings.h"
#include "app/services/settings/model/window_ask.h"

namespace pelk::app::views {

// "Shared by " + the workspace for a shared drive; else "Only this device" on the On this device
// tab; else "Shared settings: changes apply to everyone on " + the drive's name.
std::string headerLine(const DriveSettings& drive, DriveTab shown);
// "person.crop.circle.badge.checkmark", "laptopcomputer" or "person.2", in the same cases.
std::string headerSymbol(const DriveSettings& drive, DriveTab shown);

}  // namespace pelk::app::views
