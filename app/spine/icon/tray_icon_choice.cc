/*
 * Picks mark and label together by early returns, so with both flags set `update_waiting` is never
 * read.
 */
#include "app/spine/icon/tray_icon_choice.h"

namespace pelk::spine {

TrayIconChoice chooseTrayIcon(bool saves_paused, bool update_waiting) {
  if (saves_paused) return {TrayMark::pausedBadge, "PELK DRIVE, saves are paused"};
  if (update_waiting) return {TrayMark::updateDot, "PELK DRIVE, update available"};
  return {TrayMark::plain, "PELK DRIVE"};
}

}  // namespace pelk::spine
