// A drive name as the person types it: white space of a line trimmed from its ends, and its length
// counted in characters as the person sees them (grapheme clusters), so an emoji sequence or a
// letter with its accents counts once.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelk::app::views {

// The most characters a drive name keeps.
inline constexpr std::size_t kDriveNameLimit = 64;

// Without the white space of a line at either end: spaces of every kind and the tab; a line break
// is kept, and refused later as part of the name.
std::string trimLineSpace(std::string_view name);
// How many characters the person sees in `name`.
std::size_t graphemeCount(std::string_view name);
// The first `limit` characters the person sees; the whole text when it has no more.
std::string firstGraphemes(std::string_view name, std::size_t limit = kDriveNameLimit);

}  // namespace pelk::app::views
