#pragma once
// The drive colour a stored colour name names: the name lower-cased and stripped of hyphens, then
// compared with the 32 palette names in order ("pitch" ... "black"). None for any other name;
// callers then use `drivePitch`.
//
// Thread-safety: pure function.

#include <string>
#include <string_view>

#include "app/design/tokens/tokens.h"

namespace pelk::design {

const ColourToken* driveColour(std::string_view name_utf8);

// A colour name in the palette's words, its letters as written: a space where one of the palette's
// words ends and another begins ("babygreen" is "baby green", "Burnt-Copper" "Burnt Copper",
// "Pitch" stays "Pitch"). A name outside the palette with its hyphens as spaces.
std::string driveColourWords(std::string_view name_utf8);

}  // namespace pelk::design
