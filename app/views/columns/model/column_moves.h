// What an arrow key does in the column view: up and down walk the highlight of the working column
// in display order and stop at its ends, right enters the next column at its first item, left steps
// back one column. Home and End light the working column's first and last item.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <vector>

#include "app/models/items/mw_page.h"

namespace pelk::app::views {

enum class ColumnDirection { up, down, left, right, first, last };

struct ColumnMove {
  enum class Kind { pick, back };
  Kind kind = Kind::pick;
  std::optional<MWItem> item;  // with pick only
  int column = 0;
  bool operator==(const ColumnMove&) const = default;

  static ColumnMove pick(MWItem item, int column) { return {Kind::pick, std::move(item), column}; }
  static ColumnMove back(int column) { return {Kind::back, std::nullopt, column}; }
};

// The id lit in shown column c: crumb c's for a column of the path, else the selection.
std::optional<uint64_t> litID(const MWPage& page, int c, std::optional<uint64_t> selection);

// None when the key does nothing; c outside the shown columns does nothing.
std::optional<ColumnMove> move(const MWPage& page, ColumnDirection direction, int c,
                               std::optional<uint64_t> selection);

}  // namespace pelk::app::views
