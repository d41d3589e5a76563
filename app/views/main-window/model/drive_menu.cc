/*
 * Turns a trash count into digits and a label, the label building on the digits' function so that
 * both drop the number below 1.
 */
#include "app/views/main-window/model/drive_menu.h"

namespace pelk::app::views::DriveMenu {

std::optional<std::string> trashCountText(long long trashCount) {
  if (trashCount < 1) return std::nullopt;
  return std::to_string(trashCount);
}

std::string trashLabel(long long trashCount) {
  const auto count = trashCountText(trashCount);
  if (!count) return "Trash";
  return "Trash, " + *count + (trashCount == 1 ? " item" : " items");
}

}  // namespace pelk::app::views::DriveMenu
