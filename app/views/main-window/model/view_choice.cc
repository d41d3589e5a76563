/*
 * Names the defaults keys, reads the stored choice through them and compares a choice with the
 * automatic layout; nothing here writes.
 */
#include "app/views/main-window/model/view_choice.h"

namespace pelk::app::views {

std::string columnsKey(const std::string& driveID) { return "mainWindow.columns." + driveID; }

std::string viewKey(const std::string& driveID, uint64_t folder) {
  return "mainWindow.view." + driveID + "." + std::to_string(folder);
}

std::optional<MWView> storedView(const desktop::Defaults& defaults, const std::string& driveID, uint64_t folder) {
  // An unset flag counts as false, so the folder's own text is then read.
  if (defaults.boolValue(columnsKey(driveID)).value_or(false)) return MWView::columns;
  const std::optional<std::string> raw = defaults.textValue(viewKey(driveID, folder));
  return raw ? viewFromRaw(*raw) : std::nullopt;
}

bool isAutomatic(MWView choice, const std::vector<MWItem>& items) {
  // Columns fails both comparisons, so it is never automatic.
  return autoLayout(items) == MWLayout::list ? choice == MWView::list : choice == MWView::mosaic;
}

}  // namespace pelk::app::views
