/*
 * Caps the number of Trash rows the tab lists and words its footer and Restore help from the
 * arguments alone, keeping no state.
 */
#include "app/views/tray/model/tray_trash.h"

#include <algorithm>

#include "app/models/tray_row_texts.h"

namespace pelk::app::views {

TrayTrashList trayTrashList(size_t rows, bool more) {
  TrayTrashList out{std::min(rows, kTrashRowsShown), std::nullopt};
  if (more) {
    out.footer = "and more in the window";
  } else if (rows > kTrashRowsShown) {
    // The unsigned subtraction cannot wrap, as rows exceeds 6 here.
    out.footer = "and " + std::to_string(rows - kTrashRowsShown) + " more in the window";
  }
  return out;
}

std::string trashRestoreHelp(std::string_view path, bool busy) {
  const std::string name = rowTitle(path);
  return busy ? "Restoring " + name + "\u2026" : "Restore " + name + " to where it was";
}

}  // namespace pelk::app::views
