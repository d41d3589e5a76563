#pragma once
// How a poster frames its picture: a picture clearly narrower than the wide frame (16:9, less a
// tenth) is letterboxed over a blurred copy of itself when the poster asks for that; any other is
// cropped to fill. A height of 1 or less counts as 1, so an empty or degenerate picture still has a
// ratio.
//
// Thread-safety: pure functions.

namespace pelk::app::views {

inline constexpr double kPosterLetterboxBelow = 16.0 / 9.0 * 0.9;

bool posterLetterboxes(double width, double height);

}  // namespace pelk::app::views
