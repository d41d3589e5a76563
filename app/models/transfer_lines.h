// What a person sees of a transfer row and can do with it: its detail line (progress, speed and
// time to go, or why it waits), its progress, whether an ended sign-in holds it, its one action,
// and the notices for saves that cannot finish landing. The disk of this device is named by the
// home volume's label, "this device" when it has none.
//
// Thread-safety: pure functions of the rows; freshLandingNotices updates the caller's set.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/transfer.h"

namespace pelk::app::models {

// A duration in at most two abbreviated units of days, hours, minutes and seconds: "2d 3h",
// "1h 5m", "12m 30s", "45s", "0s"; "?" when it cannot be said (negative, not a number, too large).
std::string durationText(double seconds);

// The detail line, naming this device's disk by `diskName` (the home volume's name by default).
std::string detailLine(const Transfer& row, std::string_view diskName);
std::string detailLine(const Transfer& row);
// From 0 to 1: prepared, sent or held here; 1 for an empty file.
double fraction(const Transfer& row);
// min(sent / size, 1); 0 for an empty file, which has told nothing yet.
double fraction(const UploadFromElsewhere& row);
// An upload, a wait for the cloud or a paused kept-offline download that is not moving while the
// sign-in has ended.
bool blockedBySignIn(const Transfer& row);
std::optional<Transfer::Action> action(const Transfer& row);
// A landing that is full or kept: its progress does not move by itself.
bool landingStuck(const Transfer& row);

// The full and kept landings not announced yet, in order; the told set forgets landings that left
// those states, so they are announced again if they come back.
std::vector<Transfer> freshLandingNotices(const std::vector<Transfer>& rows, std::set<std::string>& told);
std::string landingNoticeTitle(const Transfer& row);
std::string landingNoticeBody(const Transfer& row, std::string_view diskName);
std::string landingNoticeBody(const Transfer& row);

}  // namespace pelk::app::models
