// Where the main window is: the places it shows instead of a drive's folders, what its content
// area shows, and which overlay is open over it.
//
// Thread-safety: plain values.
#pragma once

#include <optional>

namespace pelk::app::views {

// In this order.
enum class MWPlace { links, trash, team, settings, account, drive };

// browse (the current drive's folders) when place is none.
struct MWRoute {
  std::optional<MWPlace> place;
  bool operator==(const MWRoute&) const = default;
};

// In this order; the window keeps an optional one.
enum class MWOverlay { workspaces, transfers, driveMenu };

}  // namespace pelk::app::views
