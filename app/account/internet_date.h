// Reading the gateway's dates: ISO 8601 internet date-times, "YYYY-MM-DDTHH:MM:SS" with an
// optional fraction of a second and a zone of "Z" or "+HH:MM"/"-HH:MM".
// Thread-safety: pure.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace pelk::app::account {

// The date, or nothing for any other text (another shape, an impossible day or time).
std::optional<std::chrono::system_clock::time_point> readInternetDate(std::string_view text);

// "YYYY-MM-DDTHH:MM:SSZ": whole seconds of UTC, a fraction dropped.
std::string internetDateText(std::chrono::system_clock::time_point t);

}  // namespace pelk::app::account
