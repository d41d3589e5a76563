#pragma once
// The drive colour a stored colour name names: the name lower-cased and stripped of hyphens, then
// compared with the 32 palette names in order ("pitch" ... "black"). None for any other name;
// callers then use `drivePitch`.
//
// Thread-safety: pure function.

#include <string_view>

#include "app/design/tokens/tokens.h"

namespace pelk::design {

const ColourToken* driveColour(std::string_view name_utf8);

}  // namespace pelk::design
