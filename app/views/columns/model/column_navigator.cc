/*
 * Carries out picks, key presses and drops by changing ColumnsState and calling those MWActions
 * that are set; the page is only read. A key press is bounded to a shown column, turned into a
 * ColumnMove by move, and then either steps back a crumb or goes through pick, so keys and clicks
 * follow the same selection rules. Enter skips that path and passes the lit item to the window's
 * open action, leaving the state alone.
 */
#include "app/views/columns/model/column_navigator.h"

#include <algorithm>

#include "app/views/columns/model/column_row.h"

namespace pelk::app::views {

std::optional<ColumnDrop> dropTarget(const MWPage& page, int column) {
  const size_t shown = shownColumnCount(page);
  if (column < 0 || static_cast<size_t>(column) >= shown) return std::nullopt;
  const size_t c = static_cast<size_t>(column);
  // Tested before column 0 is refused, so a lone root column still takes drops. An empty
  // ColumnDrop accepts into the current folder, while nullopt refuses the drop.
  if (c + 1 == shown) return ColumnDrop{};
  if (c == 0) return std::nullopt;
  const uint64_t id = shownColumnID(page, c);
  // A column's folder is itself a row one column to the left: with column ids 0, 3, 9, 12, column
  // 2 looks for folder 9 among column 1's items.
  for (const MWItem& item : shownColumnItems(page, c - 1))
    if (item.isFolder && item.id == id) return ColumnDrop{item};
  return std::nullopt;
}

std::optional<int> columnHolding(const MWPage& page, uint64_t id) {
  for (size_t c = 0; c < shownColumnCount(page); ++c)
    for (const MWItem& item : shownColumnItems(page, c))
      if (item.id == id) return static_cast<int>(c);
  return std::nullopt;
}

void pick(const MWPage& page, ColumnsState& state, const MWActions& act, const MWItem& item, int column) {
  state.focus = column;
  state.focused = true;
  // True for a column with a crumb, meaning one whose lit folder is open to its right; the current
  // folder's column has none.
  const bool inPath = column >= 0 && static_cast<size_t>(column) < page.trail.size();
  if (item.isFolder) {
    if (inPath && page.trail[static_cast<size_t>(column)].id == item.id) return;
    state.selection.reset();
    if (act.openFolder) act.openFolder(item);
    return;
  }
  // Column n lists the folder of crumb n - 1, so a file in column 1 calls openCrumb(0), and one in
  // column 0 calls openCrumb(-1), which stands for the root.
  if (inPath && act.openCrumb) act.openCrumb(column - 1);
  state.selection = item.id;
}

bool press(const MWPage& page, ColumnsState& state, const MWActions& act,
           const std::function<void(const MWItem&)>& open, ColumnKey key) {
  const int last = static_cast<int>(shownColumnCount(page)) - 1;
  // Without a focus the keys work in the column just past the trail, the current folder's. A focus
  // left over from a deeper path is cut to the last column: 7 with 4 shown becomes 3.
  const int c = std::min(last, state.focus.value_or(static_cast<int>(page.trail.size())));
  if (key == ColumnKey::enter) {
    const std::optional<uint64_t> target = litID(page, c, state.selection);
    if (!target || c < 0) return false;
    for (const MWItem& item : shownColumnItems(page, static_cast<size_t>(c))) {
      if (item.id != *target) continue;
      // Opening may move the page this item is in; the call gets its own copy.
      const MWItem chosen = item;
      if (open) open(chosen);
      return true;
    }
    return false;
  }
  const ColumnDirection direction = key == ColumnKey::up     ? ColumnDirection::up
                                    : key == ColumnKey::down ? ColumnDirection::down
                                    : key == ColumnKey::left ? ColumnDirection::left
                                    : key == ColumnKey::first ? ColumnDirection::first
                                    : key == ColumnKey::last  ? ColumnDirection::last
                                                              : ColumnDirection::right;
  const std::optional<ColumnMove> m = move(page, direction, c, state.selection);
  if (!m) return false;
  if (m->kind == ColumnMove::Kind::back) {
    state.focus = m->column;
    state.selection.reset();
    // This crumb is the folder listed by the column being left, so that column stays shown: left
    // from column 2 focuses column 1 and opens crumb 1, whose items are column 2's.
    if (act.openCrumb) act.openCrumb(m->column);
  } else {
    // A move of kind pick is built only by ColumnMove::pick, which sets the item, so the
    // dereference holds.
    pick(page, state, act, *m->item, m->column);
  }
  return true;
}

MWItemVerbs wrapVerbs(MWItemVerbs verbs, std::function<void(const MWItem&)> pickIn) {
  MWItemVerbs wrapped = verbs;
  // Both callbacks are captured by value, because the wrapped verbs outlive this call's
  // parameters.
  wrapped.open = [pickIn, open = verbs.open](const MWItem& item) {
    if (pickIn) pickIn(item);
    if (open) open(item);
  };
  wrapped.details = [pickIn, details = verbs.details](const MWItem& item) {
    if (pickIn) pickIn(item);
    if (details) details(item);
  };
  return wrapped;
}

}  // namespace pelk::app::views
