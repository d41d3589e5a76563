// The notices about saves that cannot finish landing by themselves: a landing waiting for room on
// this device (`full`) or kept aside because its file left the drive (`kept`). Each is told once
// per state; the caller keeps the set of landings told (share + "/" + file id + "/" + state word)
// for the life of the application. The texts name this device's disk by `diskName`, the home
// volume's name by default.
//
// Thread-safety: pure functions; freshLandings updates the caller's set.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/landings/landing_line.h"

namespace pelk::app {

// The last component of a path as path handling gives it: trailing slashes do not count, "/" stays.
std::string lastPathComponent(std::string_view path);

// share + "/" + file id in decimal + "/" + the state word.
std::string landingNoticeKey(const LandingLine& line);

// The positions, in order, of the full and kept lines not told yet; they join the told set, and
// the told set forgets every key that is no longer a full or kept line, so a landing that leaves
// the state and comes back is told again.
std::vector<size_t> freshLandings(const std::vector<LandingLine>& lines, std::set<std::string>& told);

std::string landingNoticeTitle(const LandingLine& line);
std::string landingNoticeBody(const LandingLine& line, std::string_view diskName);
std::string landingNoticeBody(const LandingLine& line);

}  // namespace pelk::app
