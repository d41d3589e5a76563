// The notices about saves that cannot finish landing by themselves: a landing waiting for room on
// this device (`full`) or a copy kept aside for the person (`kept`: its file left the drive, or
// the save never reached it). A landing waiting for room is told once per stay in that state; a
// kept copy once for the life of the application, however often the board lists it again (the SMB
// server empties the board when it starts and lists its kept copies anew, so a server that was
// restarted would otherwise tell the person of every copy again). The caller keeps the set of
// landings told for the life of the application. The texts name this device's disk by `diskName`,
// the home volume's name by default.
//
// Thread-safety: pure functions; freshLandings updates the caller's set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/landings/landing_line.h"

namespace pelk::app {

// The last component of a path as path handling gives it: trailing slashes do not count, "/" stays.
std::string lastPathComponent(std::string_view path);

// share + "/" + file id in decimal + "/" + the state word; for a kept copy then "/" + its path, since
// copies whose file is not known all carry file id 0.
std::string landingNoticeKey(const LandingLine& line);

// The positions, in order, of the full and kept lines not told yet; they join the told set. The
// told set forgets the key of a full line once it is no longer listed full, so a landing that
// leaves the state and comes back is told again; a kept copy's key stays.
std::vector<size_t> freshLandings(const std::vector<LandingLine>& lines, std::set<std::string>& told);

std::string landingNoticeTitle(const LandingLine& line);
std::string landingNoticeBody(const LandingLine& line, std::string_view diskName);
std::string landingNoticeBody(const LandingLine& line);

// When a kept copy was saved, in this device's local time: "2027-01-03 14:02"; empty for none.
std::string savedAtText(std::optional<int64_t> seconds);

}  // namespace pelk::app
