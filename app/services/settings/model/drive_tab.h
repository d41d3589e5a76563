// The tabs of a drive's settings page as the page names and draws them: each tab's raw name, the
// label and the symbol of its row in the tab column, in the column's order.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "app/services/settings/model/window_ask.h"

namespace pelk::app::views {

// The order of the tab column.
inline constexpr std::array<DriveTab, 4> kDriveTabs{DriveTab::general, DriveTab::device, DriveTab::access,
                                                   DriveTab::danger};

// "general", "device", "access", "danger".
std::string_view rawValue(DriveTab tab);
// Exactly one of the raw values; any other text is none.
std::optional<DriveTab> driveTabFromRaw(std::string_view raw);
// "General", "On this device", "Access", "Danger zone".
std::string_view driveTabLabel(DriveTab tab);
std::string_view driveTabSymbol(DriveTab tab);

}  // namespace pelk::app::views
