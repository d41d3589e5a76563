/*
 * Derives the stage's height first, from whichever of height or width is tighter, and everything
 * else from that or from the available width.
 */
#include "app/views/main-window/model/cinema_stage.h"

#include <algorithm>

namespace pelk::app::views {

CinemaStage CinemaStage::make(double pageWidth, double pageHeight, bool inspector) {
  constexpr double kWide = 16.0 / 9.0;
  CinemaStage stage;
  stage.available =
      std::max(0.0, pageWidth - 2 * kCinemaSideMargin - (inspector ? kCinemaInspectorWidth : 0.0));
  stage.height = std::max(0.0, std::min(pageHeight - kCinemaChromeHeight, stage.available / kWide));
  // Cannot exceed available, because height is capped at available / kWide: 912 available gives
  // 513 high and 912 wide again.
  stage.width = stage.height * kWide;
  stage.centreX = stage.available / 2 + kCinemaSideMargin;
  stage.centreY = std::max(0.0, pageHeight) / 2;
  stage.barWidth = std::min(stage.available * 0.7, kCinemaBarMost);
  stage.barShift = inspector ? kCinemaInspectorWidth / 2 : 0;
  return stage;
}

}  // namespace pelk::app::views
