/*
 * Letterboxes below a ratio of 1.6: 1599 by 1000 does, 1600 by 1000 doesn't.
 */
#include "app/views/main-window/model/poster_frame.h"

#include <algorithm>

namespace pelk::app::views {

bool posterLetterboxes(double width, double height) { return width / std::max(1.0, height) < kPosterLetterboxBelow; }

}  // namespace pelk::app::views
