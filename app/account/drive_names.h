// A new drive's name: the trim typed names and addresses get, the check the drive-creation sheet
// shows beside the name as it is typed, and the request that creates the drive.
// Thread-safety: pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/account/control_plane_call.h"

namespace pelk::app::account {

// The text with spaces and tabs (the Unicode space separators and U+0009) trimmed from both ends
// and otherwise unchanged: how an invite's address is taken.
std::string horizontalSpaceTrimmed(std::string_view typed);

// horizontalSpaceTrimmed, then in normalisation form C: what a drive is created under.
std::string driveNameTrimmed(std::string_view typed);

// Why the typed name cannot be a drive's, or nothing: more than 20 bytes of UTF-8, a leading dot,
// or a name Windows cannot use (with a usable one suggested). An empty name gives nothing; whether
// it may be submitted is the caller's rule.
std::optional<std::string> driveNameProblem(std::string_view typed);

// POST "/v1/orgs/{id}/drives" {"display_name": driveNameTrimmed(name), "who_can_open": as given}.
ControlPlane::Call newDriveCall(const std::string& orgID, std::string_view name, const std::string& whoCanOpen);

}  // namespace pelk::app::account
