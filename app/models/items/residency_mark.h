// The residency mark: the 16-point glyph that tells where an item's bytes are, beside items and
// transfers in the tray, the main window and the palette. Its look for a badge (a ring that fills
// with the progress, or a plain symbol), its spoken label and tooltip, and the changes of badge on
// which it plays the settle beat. ResidencyMark.qml in Pelk.MainWindow draws it from these; the
// tray's rows and the column browser place it.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/models/badge.h"

namespace pelk::app::views {

struct ResidencyMarkLook {
  bool ring = false;          // a ring around the symbol (kept offline, downloading, uploading, remote upload)
  std::string_view symbol;    // the badge's image symbol
  std::string_view colour;    // design token of the symbol and arc: the tint, ink3 for a paused ring, ink for a lock
  double fraction = 0;        // of the arc, 0 to 1; a full ring for kept offline
  bool operator==(const ResidencyMarkLook&) const = default;
};

ResidencyMarkLook residencyMarkLook(Badge badge, std::optional<double> progress, bool paused);

// "Kept offline", "On this device", "Online only", "Downloading", "Uploading", "Could not
// download", "In use", "Uploading from another device".
std::string_view badgeText(Badge badge);
// The badge text; with a progress ", " + its truncated percent + " percent" (the label) or "%"
// (the tooltip).
std::string residencyMarkLabel(Badge badge, std::optional<double> progress);
std::string residencyMarkHelp(Badge badge, std::optional<double> progress);

// Whether a change from `from` to `to` plays the settle beat: into kept offline from anything else,
// into on this device from downloading or uploading, into online only from kept offline or on this
// device.
bool residencySettles(Badge from, Badge to);

}  // namespace pelk::app::views
