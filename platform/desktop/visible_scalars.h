// visibleScalars: a name as it may be shown or written into a line-based file: every control
// character below U+0020 and U+007F becomes U+FFFD, so a drive's label can neither break a line
// nor hide text; the C1 range and everything else passes unchanged. Ill-formed UTF-8 is repaired
// the same way (U+FFFD).
//
// Thread-safety: pure function.
#pragma once

#include <string>
#include <string_view>

namespace pelk::desktop {

std::string visibleScalars(std::string_view utf8);

}  // namespace pelk::desktop
