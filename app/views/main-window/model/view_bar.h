// The view bar's choices: which presentation its switch shows as current (litView) and the four
// segments of the switch (mosaic, list, columns, cinema) with what each shows, whether it can be
// pressed and its tooltip; and whether the column density switch stands beside them.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/models/items/mw_page.h"

namespace pelk::app::views {

// Columns when picked (even over an empty folder); none for an empty folder; else the picked mosaic
// or list; else list where the automatic presentation is the list, mosaic for every other.
std::optional<MWView> litView(const MWPage& page);

enum class ViewSegmentKind { mosaic, list, columns, cinema };

struct ViewSegment {
  ViewSegmentKind kind = ViewSegmentKind::mosaic;
  std::string name;    // "Mosaic", "List", "Columns", "Cinema": its accessible name
  std::string symbol;  // the symbol it shows
  bool lit = false;
  bool enabled = true;
  std::string help;  // the name, or "<name>: <why it cannot be pressed>"
  bool operator==(const ViewSegment&) const = default;
};

// In the order they stand. While the player shows, only Cinema is lit, whatever was picked.
std::array<ViewSegment, 4> viewSegments(const MWPage& page, bool cinema);

// The density switch stands beside the view switch while the columns are lit and the player is not
// showing.
bool showsDensitySwitch(const MWPage& page, bool cinema);

}  // namespace pelk::app::views
