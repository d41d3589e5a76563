// The application's side of the Windows name rules: the rules themselves are the ones the SMB
// server refuses names by (winname::problem); here are the sentences a person reads beside a name
// being typed, the clause that explains a name already refused in a notice, the repair that
// proposes a usable name, and the check that puts them together.
// Drive names are held to the rules without Finder's own names passing (a drive may not be called
// "Icon" and a carriage return).
// Thread-safety: pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/index/winnames/problem.h"

namespace pelk::app::WindowsName {

enum class Kind { drive, file, folder };

// "drive name", "file name", "folder name".
std::string_view word(Kind kind);

// The first problem of the name after its private-use characters are mapped back; with `exempt`
// the file manager's own names ("Icon\r", "._Icon\r") pass, without it they are refused for their
// carriage return.
std::optional<winname::Problem> problem(std::string_view name, bool exempt);

// The name with the private-use characters the SMB client writes for forbidden ones mapped back.
std::string unmapped(std::string_view name);

// The sentence shown beside a name being typed.
std::string sentence(const winname::Problem& problem, Kind kind);

// The clause of a notice about a refused name, e.g. "names can’t end with a dot because Windows
// can’t open them."; "Windows can’t open that name." for none, an empty name and dots.
std::string reason(const std::optional<winname::Problem>& problem);

// A usable name made from this one (forbidden and control characters left out, runs of spaces
// made one, trailing spaces and dots removed, a reserved base given "-1", a name over 255 bytes
// shortened keeping an extension of up to 16 bytes); nothing when no usable name comes of it.
std::optional<std::string> suggestion(std::string_view name);

// Nothing when Windows can use the name; else the sentence, followed by " Try “" + the
// suggestion + "”." when there is one that differs from the name.
std::optional<std::string> check(std::string_view name, Kind kind);

}  // namespace pelk::app::WindowsName
