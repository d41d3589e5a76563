// The General tab's lines about people: what a Guest was given, and who renamed the drive
// meanwhile. Who manages it is the people rules' managersLine.
//
// Thread-safety: pure functions.
#pragma once

#include <string>

#include "app/services/settings/model/drive_settings.h"

namespace pelk::app::views {

// The sharer + " shared this drive with you." and "You have " + the level's label + ".", those
// that apply, joined by a space; empty when neither does.
std::string guestLine(const DriveSettings& drive);
// who + " renamed this to " + name + " at " + the time ("h:mm a", in the process's time zone) +
// ". Keep their name or use yours?".
std::string renamedByLine(const DriveSettings::RenamedBy& renamed);

}  // namespace pelk::app::views
