// The sentence that refuses a drive name, or none when the name may be saved.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::app::views {

// On the name trimmed of the white space of a line: "Give the drive a name" when nothing is left;
// "Names can’t contain / or :. Try " + the trimmed name with each "/" and ":" made "-" + "."; "A
// drive in " + the organization + " is already named " + the name when one of `taken` is the same
// ignoring case; else none.
std::optional<std::string> renameProblem(std::string_view name, const std::vector<std::string>& taken,
                                         std::string_view orgName);

}  // namespace pelk::app::views
