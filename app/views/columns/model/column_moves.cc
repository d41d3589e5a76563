/*
 * Turns an arrow, Home or End press into at most one ColumnMove and changes nothing itself; the
 * caller applies the result. Row positions come from displayOrder over a shown column's items,
 * since the listing order may differ from the drawn one. The row lit by litID is where up and down
 * start, and a press with nowhere to go gives no move.
 */
#include "app/views/columns/model/column_moves.h"

#include <algorithm>

#include "app/views/columns/model/column_order.h"
#include "app/views/columns/model/column_row.h"

namespace pelk::app::views {

std::optional<uint64_t> litID(const MWPage& page, int c, std::optional<uint64_t> selection) {
  // Crumb c is the folder that column c + 1 lists, so its row is the lit one in column c. The
  // selection counts only for a column without a crumb.
  if (c >= 0 && static_cast<size_t>(c) < page.trail.size()) return page.trail[static_cast<size_t>(c)].id;
  return selection;
}

std::optional<ColumnMove> move(const MWPage& page, ColumnDirection direction, int c,
                               std::optional<uint64_t> selection) {
  const size_t shown = shownColumnCount(page);
  if (c < 0 || static_cast<size_t>(c) >= shown) return std::nullopt;
  switch (direction) {
    case ColumnDirection::left:
      if (c > 0) return ColumnMove::back(c - 1);
      return std::nullopt;
    case ColumnDirection::right: {
      // Column c + 1 must itself be shown: with 4 columns, c = 3 gives 4 >= 4 and no move.
      if (static_cast<size_t>(c) + 1 >= shown) return std::nullopt;
      const std::vector<MWItem> next = displayOrder(shownColumnItems(page, static_cast<size_t>(c) + 1));
      if (next.empty()) return std::nullopt;
      return ColumnMove::pick(next.front(), c + 1);
    }
    case ColumnDirection::first:
    case ColumnDirection::last: {
      const std::vector<MWItem> items = displayOrder(shownColumnItems(page, static_cast<size_t>(c)));
      if (items.empty()) return std::nullopt;
      // Picked even when it is already lit, unlike up and down, which give no move at an end.
      const MWItem& target = direction == ColumnDirection::first ? items.front() : items.back();
      return ColumnMove::pick(target, c);
    }
    case ColumnDirection::up:
    case ColumnDirection::down: {
      const bool down = direction == ColumnDirection::down;
      const std::vector<MWItem> items = displayOrder(shownColumnItems(page, static_cast<size_t>(c)));
      if (items.empty()) return std::nullopt;
      const std::optional<uint64_t> current = litID(page, c, selection);
      const auto at = current ? std::find_if(items.begin(), items.end(),
                                             [&](const MWItem& i) { return i.id == *current; })
                              : items.end();
      // With nothing lit, or a lit id that is no longer listed, down enters at the top and up at
      // the bottom.
      if (at == items.end()) return ColumnMove::pick(down ? items.front() : items.back(), c);
      const long p = at - items.begin();
      // Clamped at both ends: with 3 rows, down from p = 2 gives min(3, 2) = 2, which equals p and
      // so is no move.
      const long target = down ? std::min<long>(p + 1, static_cast<long>(items.size()) - 1) : std::max<long>(p - 1, 0);
      if (target == p) return std::nullopt;
      return ColumnMove::pick(items[static_cast<size_t>(target)], c);
    }
  }
  return std::nullopt;
}

}  // namespace pelk::app::views
