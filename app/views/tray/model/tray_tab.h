// TrayTab: the tray's four tabs, in the order the strip shows them, and what a tab's count shows:
// a chip only for a count above 0, and the tooltip (also the accessible name) "Drives, 1".
//
// Thread-safety: pure functions.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pelk::app::views {

enum class TrayTab : uint8_t { activity, drives, share, trash };

inline constexpr std::array<TrayTab, 4> kTrayTabs = {TrayTab::activity, TrayTab::drives, TrayTab::share, TrayTab::trash};

// "activity", "drives", "share", "trash".
std::string_view rawValue(TrayTab tab);
std::optional<TrayTab> trayTabFromRaw(std::string_view raw);
// "Activity", "Drives", "Share", "Trash".
std::string_view title(TrayTab tab);

using TrayCounts = std::map<TrayTab, long long>;

// The count a tab's chip shows: none for a missing entry, 0 or a negative number.
std::optional<long long> chipCount(const TrayCounts& counts, TrayTab tab);
// The title, with ", " and the count when the chip shows.
std::string tabHelp(const TrayCounts& counts, TrayTab tab);

}  // namespace pelk::app::views
