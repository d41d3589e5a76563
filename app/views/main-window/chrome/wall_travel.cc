/*
 * Measures each counted step from lastY, which every path therefore updates before returning.
 */
#include "app/views/main-window/chrome/wall_travel.h"

namespace pelk::app::views {

void WallTravel::see(double y, bool counting, bool screenReaderRunning) {
  if (!counting) {
    lastY = y;
    return;
  }
  if (y <= kTopZone) {
    if (hidden) {
      travel = 0;
      hidden = false;
    }
    lastY = y;
    return;
  }
  const double delta = y - lastY;
  // A repeated offset would otherwise read as a turn and zero a downward travel.
  if (delta != 0) {
    if ((travel > 0) != (delta > 0)) {
      travel = delta;
    } else {
      travel += delta;
    }
    // While a screen reader runs, travel keeps growing past 48 without hiding.
    if (travel > kHideAfter && !hidden && !screenReaderRunning) {
      travel = 0;
      hidden = true;
    }
    if (travel < -kShowAfter && hidden) {
      travel = 0;
      hidden = false;
    }
  }
  lastY = y;
}

}  // namespace pelk::app::views
