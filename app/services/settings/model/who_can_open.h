// WhoCanOpen: who may open a drive, everyone on the team or only the people added to it, and the
// words the gateway uses for each in a drive's "who_can_open" setting.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string_view>

namespace pelk::app::views {

enum class WhoCanOpen { everyone, onlyAdded };

// "everyone", "onlyAdded".
std::string_view rawValue(WhoCanOpen who);
// Exactly one of the raw values (case-sensitive); anything else is none.
std::optional<WhoCanOpen> whoCanOpenFromRaw(std::string_view raw);
// The gateway's word: "team" is everyone, "added" only the people added; no word, or any other
// (in any other case too), is none, so a setting the gateway words anew is never misread.
std::optional<WhoCanOpen> whoCanOpenFromWire(std::optional<std::string_view> wire);

}  // namespace pelk::app::views
