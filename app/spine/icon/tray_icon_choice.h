// Which of the tray's three images stands for the application, and what it says to assistive
// technology (the icon's tooltip and accessible name): saves paused for want of room win over an
// update waiting, and either over the plain mark.
// Thread-safety: a pure function; any thread.
#pragma once

#include <string>

namespace pelk::spine {

enum class TrayMark { plain, updateDot, pausedBadge };

struct TrayIconChoice {
  TrayMark mark = TrayMark::plain;
  std::string label;
  bool operator==(const TrayIconChoice&) const = default;
};

TrayIconChoice chooseTrayIcon(bool saves_paused, bool update_waiting);

}  // namespace pelk::spine
