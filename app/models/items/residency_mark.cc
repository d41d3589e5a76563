/*
 * Turns a badge and its progress into the mark's look and words, and decides which changes of
 * badge play the settle beat. The look clamps the progress to a fraction for the arc, while the
 * label and tooltip share one helper and differ only in the unit.
 */
#include "app/models/items/residency_mark.h"

#include <algorithm>
#include <cmath>

#include "app/design/labels/meter.h"

namespace pelk::app::views {

ResidencyMarkLook residencyMarkLook(Badge badge, std::optional<double> progress, bool paused) {
  ResidencyMarkLook look;
  look.ring = hasRing(badge);
  look.symbol = imageSymbol(badge);
  look.colour = badge == Badge::inUse ? "ink" : tint(badge);
  // A badge without a ring ignores both the progress and the pause, and its fraction stays 0.
  if (!look.ring) return look;
  if (paused && badge != Badge::keptOffline) look.colour = "ink3";
  const double f = progress.value_or(0);
  // NaN is caught first because std::clamp would pass it through; 1.2 becomes 1, and no progress
  // becomes 0.
  look.fraction = badge == Badge::keptOffline ? 1.0 : std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
  return look;
}

// The words are the emblems' own, so a badge reads the same in the window and the file manager.
std::string_view badgeText(Badge badge) { return emblemLabel(badge); }

namespace {

std::string withPercent(Badge badge, std::optional<double> progress, std::string_view unit) {
  std::string text(badgeText(badge));
  if (progress) text += ", " + std::to_string(design::truncatedPercent(*progress)) + std::string(unit);
  return text;
}

}  // namespace

std::string residencyMarkLabel(Badge badge, std::optional<double> progress) { return withPercent(badge, progress, " percent"); }
std::string residencyMarkHelp(Badge badge, std::optional<double> progress) { return withPercent(badge, progress, "%"); }

bool residencySettles(Badge from, Badge to) {
  switch (to) {
    case Badge::keptOffline: return from != Badge::keptOffline;
    case Badge::onThisMac: return from == Badge::downloading || from == Badge::uploading;
    case Badge::onlineOnly: return from == Badge::keptOffline || from == Badge::onThisMac;
    // Changes into a transfer, a failure or a lock never settle.
    default: return false;
  }
}

}  // namespace pelk::app::views
