/*
 * Maps each tab to its raw value and title, and turns counts into chip numbers and tooltips;
 * tabHelp goes through chipCount, so a tooltip carries a number exactly when the chip does.
 */
#include "app/views/tray/model/tray_tab.h"

namespace pelk::app::views {

std::string_view rawValue(TrayTab tab) {
  switch (tab) {
    case TrayTab::activity: return "activity";
    case TrayTab::drives: return "drives";
    case TrayTab::share: return "share";
    case TrayTab::trash: return "trash";
  }
  return "activity";
}

std::optional<TrayTab> trayTabFromRaw(std::string_view raw) {
  // Compares against rawValue's own results, so the two directions cannot drift apart. The match
  // is exact: "drives" is found, "Drives" is not.
  for (TrayTab tab : kTrayTabs) {
    if (rawValue(tab) == raw) return tab;
  }
  return std::nullopt;
}

std::string_view title(TrayTab tab) {
  switch (tab) {
    case TrayTab::activity: return "Activity";
    case TrayTab::drives: return "Drives";
    case TrayTab::share: return "Share";
    case TrayTab::trash: return "Trash";
  }
  return "Activity";
}

std::optional<long long> chipCount(const TrayCounts& counts, TrayTab tab) {
  auto it = counts.find(tab);
  if (it == counts.end() || it->second <= 0) return std::nullopt;
  return it->second;
}

std::string tabHelp(const TrayCounts& counts, TrayTab tab) {
  std::string help(title(tab));
  if (auto n = chipCount(counts, tab)) help += ", " + std::to_string(*n);
  return help;
}

}  // namespace pelk::app::views
