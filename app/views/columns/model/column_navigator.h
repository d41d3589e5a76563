// What picking, opening, the keys and drops do in the column view, as calls on the window's
// actions: the one place a click, a keyboard move or a wrapped verb selects something.
//
// A folder already open in the next column only takes the keyboard's focus; another folder clears
// the selection and opens. A file of an ancestor column first makes that column's folder the
// current one (its columns to the right close), then becomes the selection, so the preview shows it
// once it is listed in the current folder.
//
// Thread-safety: plain values; the actions run on the caller's thread (the GUI thread).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "app/views/columns/model/column_moves.h"
#include "app/views/values/mw_actions.h"
#include "app/models/items/mw_page.h"

namespace pelk::app::views {

struct ColumnsState {
  std::optional<int> focus;  // the column the keyboard works in
  bool focused = false;      // the key catcher has the keyboard
  std::optional<uint64_t> selection;
  bool operator==(const ColumnsState&) const = default;
};

enum class ColumnKey { up, down, left, right, first, last, enter };

// Where a drop on a column goes: `folder` none is the current folder.
struct ColumnDrop {
  std::optional<MWItem> folder;
  bool operator==(const ColumnDrop&) const = default;
};
// The last column drops into the current folder; column i > 0 into the folder of column i - 1
// whose id is column i's; none for column 0 unless it is the last, nor when that folder is missing.
std::optional<ColumnDrop> dropTarget(const MWPage& page, int column);

// The first shown column (from the root) whose items hold the id.
std::optional<int> columnHolding(const MWPage& page, uint64_t id);

void pick(const MWPage& page, ColumnsState& state, const MWActions& act, const MWItem& item, int column);

// The working column's key: true when handled, false when the press goes on to other handlers.
// `open` is the window's open action for an item.
bool press(const MWPage& page, ColumnsState& state, const MWActions& act,
           const std::function<void(const MWItem&)>& open, ColumnKey key);

// A copy of the verbs whose open and details pick the item in its column first, through `pickIn`.
MWItemVerbs wrapVerbs(MWItemVerbs verbs, std::function<void(const MWItem&)> pickIn);

}  // namespace pelk::app::views
