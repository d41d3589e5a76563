// The trash tab's rules: how many of the Trash's rows it lists and the footer under them that
// leads to the rest, and the help text of a row's Restore button.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pelk::app::views {

// How many rows the tab lists; the window lists the rest.
inline constexpr size_t kTrashRowsShown = 6;

struct TrayTrashList {
  size_t shown = 0;                   // the first rows listed
  std::optional<std::string> footer;  // none when every row is listed and the Trash holds no more
  bool operator==(const TrayTrashList&) const = default;
};

// Of `rows` listed rows, with `more` when the Trash holds more than it listed: "and more in the
// window" for `more`, else "and 1 more in the window" for seven rows.
TrayTrashList trayTrashList(size_t rows, bool more);

// "Restoring " + name + "…" while a restore of the item runs, else "Restore " + name + " to where
// it was", the name being the path's last component.
std::string trashRestoreHelp(std::string_view path, bool busy);

}  // namespace pelk::app::views
