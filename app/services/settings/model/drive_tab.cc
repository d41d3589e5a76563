/*
 * Gives each settings tab its raw name, label and symbol, and finds a tab from its raw name. A
 * value outside the enumerators gets the general tab's texts, while unknown text gives no tab at
 * all.
 */
#include "app/services/settings/model/drive_tab.h"

namespace pelk::app::views {

std::string_view rawValue(DriveTab tab) {
  switch (tab) {
    case DriveTab::general:
      return "general";
    case DriveTab::device:
      return "device";
    case DriveTab::access:
      return "access";
    case DriveTab::danger:
      return "danger";
  }
  return "general";
}

// Compares against rawValue for each entry of kDriveTabs, so a tab left out of that array could
// not be parsed even though it has a raw name.
std::optional<DriveTab> driveTabFromRaw(std::string_view raw) {
  for (DriveTab tab : kDriveTabs)
    if (rawValue(tab) == raw) return tab;
  return std::nullopt;
}

std::string_view driveTabLabel(DriveTab tab) {
  switch (tab) {
    case DriveTab::general:
      return "General";
    case DriveTab::device:
      return "On this device";
    case DriveTab::access:
      return "Access";
    case DriveTab::danger:
      return "Danger zone";
  }
  return "General";
}

std::string_view driveTabSymbol(DriveTab tab) {
  switch (tab) {
    case DriveTab::general:
      return "slider.horizontal.3";
    case DriveTab::device:
      return "internaldrive";
    case DriveTab::access:
      return "person.2";
    case DriveTab::danger:
      return "exclamationmark.triangle";
  }
  return "slider.horizontal.3";
}

}  // namespace pelk::app::views
