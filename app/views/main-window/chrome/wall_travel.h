#pragma once
// WallTravel: the rule that lets the main window's islands slide away while the person scrolls down
// a folder's content and brings them back when they scroll up or return to the top. It sees each
// vertical offset of the content (the top of the visible area, in points, growing downwards) and
// keeps the offset seen last, the scrolling gathered in the current direction (`travel`, positive
// downwards) and whether the islands are hidden.
//
// The top zone ends at 80: an offset there shows hidden islands (clearing the travel) and otherwise
// leaves the travel alone. Beyond it each step counts with its full length, a change of direction
// starting the count again from that step; more than 48 points down hides (unless a screen reader
// runs, as the islands are how it reaches the window's controls) and more than 24 points up shows,
// each clearing the travel.
//
// Thread-safety: a plain value; one owner.

namespace pelk::app::views {

struct WallTravel {
  static constexpr double kTopZone = 80;
  static constexpr double kHideAfter = 48;
  static constexpr double kShowAfter = 24;

  bool hidden = false;
  double travel = 0;
  double lastY = 0;

  // One offset seen. With `counting` false (hiding is off, or the offset is the model's own move)
  // only the last offset keeps up.
  void see(double y, bool counting, bool screenReaderRunning);
};

}  // namespace pelk::app::views
