/*
 * Keeps the legend's wording in one constant table and hands out a view of it, so a call builds
 * and frees nothing.
 */
#include "app/views/tray/model/badge_legend.h"

namespace pelk::app::views {

namespace {

// Row order matters: the legend's test compares it with kAllBadges less inUse, so a new badge
// needs its row at the matching position.
constexpr BadgeLegendRow kRows[] = {
    {Badge::keptOffline, "Kept offline", "Kept on this device on purpose. Only you clear it."},
    {Badge::onThisMac, "On this device",
     "On this device because you opened it, so it plays offline for now. The cache clears it when it needs the room."},
    {Badge::onlineOnly, "Online only",
     "Not on this device. Opening it downloads it. Partly here still counts as online only."},
    {Badge::downloading, "Downloading", "Filling now. The wedge is how far it has got."},
    {Badge::uploading, "Uploading", "Saved here, not in the cloud yet. Leave this device awake until it clears."},
    {Badge::failed, "Could not download", "A download stopped short. Collect diagnostics from the menu to send us why."},
    {Badge::remoteUpload, "Uploading from another device",
     "Another device is still uploading this file. It shows here now and opens once the upload finishes."},
};

}  // namespace

// The span views static storage, so it stays valid after the call.
std::span<const BadgeLegendRow> badgeLegendRows() { return kRows; }

}  // namespace pelk::app::views
