#pragma once
// Where the player page puts its stage and its control bar in a window of a given size: a 16:9
// stage as large as fits in the width left beside a 16-point margin on each side (and the
// inspector's 336-point column when it is open) and in the height left under 160 points of title
// and controls; centred in that width and in the window's height. The control bar is 70% of the
// width left, never above 696, and shifts 168 points left with the inspector so it stays under the
// stage. A window smaller than its margins gives sizes of 0, never negative ones.
//
// Thread-safety: pure functions.

namespace pelk::app::views {

inline constexpr double kCinemaSideMargin = 16;
inline constexpr double kCinemaChromeHeight = 160;
inline constexpr double kCinemaInspectorWidth = 336;
inline constexpr double kCinemaBarMost = 696;

struct CinemaStage {
  double available = 0;  // the width the stage may take
  double width = 0;
  double height = 0;
  double centreX = 0;  // the stage's centre in the page
  double centreY = 0;
  double barWidth = 0;
  double barShift = 0;  // to the left, with the inspector open

  bool operator==(const CinemaStage&) const = default;

  static CinemaStage make(double pageWidth, double pageHeight, bool inspector);
};

}  // namespace pelk::app::views
