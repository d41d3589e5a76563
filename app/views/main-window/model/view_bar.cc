/*
 * Decides how the view bar's four segments look for a page. `litView` settles which view to mark,
 * from the page's picked view or the automatic layout, and both `viewSegments` and
 * `showsDensitySwitch` build on it, so they agree on the current view. The player overrides it:
 * while `cinema` is on, only the Cinema segment is lit.
 */
#include "app/views/main-window/model/view_bar.h"

#include <algorithm>

#include "app/models/items/mw_kind.h"

namespace pelk::app::views {

std::optional<MWView> litView(const MWPage& page) {
  // Columns is tested before the empty check, so it stays lit in an empty folder, where any other
  // pick goes dark.
  if (page.picked == MWView::columns) return MWView::columns;
  if (page.items.empty()) return std::nullopt;
  if (page.picked) return page.picked;
  return autoLayout(page.items) == MWLayout::list ? MWView::list : MWView::mosaic;
}

namespace {

ViewSegment segment(ViewSegmentKind kind, std::string name, std::string symbol, bool lit,
                    std::optional<std::string> disabledBecause) {
  ViewSegment s;
  s.kind = kind;
  s.symbol = std::move(symbol);
  s.lit = lit;
  s.enabled = !disabledBecause;
  // Reads `name` before the next statement moves it away, so the two must keep this order. A
  // disabled List segment reads `List: Nothing in this folder to list`.
  s.help = disabledBecause ? name + ": " + *disabledBecause : name;
  s.name = std::move(name);
  return s;
}

}  // namespace

std::array<ViewSegment, 4> viewSegments(const MWPage& page, bool cinema) {
  // The lit view as a plain value (no view lit under the player): the optional's comparison trips
  // the release build's uninitialised-use warning.
  const std::optional<MWView> picked = litView(page);
  const bool some = !cinema && picked.has_value();
  // The `list` fallback is never shown as lit: `some` is false then, and `lit` stops there.
  const MWView litAs = some ? *picked : MWView::list;
  const auto lit = [&](MWView view) { return some && litAs == view; };
  const bool empty = page.items.empty();
  const bool anyVideo =
      std::any_of(page.items.begin(), page.items.end(), [](const MWItem& i) { return kindOf(i) == MWKind::video; });
  const auto unless = [](bool disabled, const char* why) {
    return disabled ? std::optional<std::string>(why) : std::nullopt;
  };
  return {
      segment(ViewSegmentKind::mosaic, "Mosaic", "square.grid.2x2", lit(MWView::mosaic),
              unless(empty, "Nothing in this folder to show")),
      segment(ViewSegmentKind::list, "List", "list.bullet", lit(MWView::list),
              unless(empty, "Nothing in this folder to list")),
      segment(ViewSegmentKind::columns, "Columns", "rectangle.split.3x1", lit(MWView::columns),
              unless(!page.drive, "No drive open")),
      segment(ViewSegmentKind::cinema, "Cinema", "play.rectangle", cinema,
              unless(!anyVideo, "No video in this folder to play")),
  };
}

bool showsDensitySwitch(const MWPage& page, bool cinema) { return !cinema && litView(page) == MWView::columns; }

}  // namespace pelk::app::views
