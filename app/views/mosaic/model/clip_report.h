// Reading what the media discoverer prints for a clip (its verbose report): the first video
// stream's width, height and image orientation, and the clip's duration. A quarter turn recorded
// in the file swaps width and height, so a clip filmed on its side gets the aspect it is shown
// with.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string_view>

#include "app/models/items/mw_shape.h"

namespace pelk::app::views {

// None without a video stream or with a missing or zero width or height. The duration is kept
// only when it is finite and above zero; an unknown one leaves the aspect alone.
std::optional<MWShape> clipShapeFromReport(std::string_view report);

// "H:MM:SS.fraction" in seconds; none for anything else (the discoverer's unknown duration is
// all nines and is read as none too).
std::optional<double> reportSeconds(std::string_view text);

}  // namespace pelk::app::views
