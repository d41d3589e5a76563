// Picking, the keys and drops of the column view, as the calls they make on the window's actions.
#include <gtest/gtest.h>

#include "app/views/columns/model/column_navigator.h"
#include "app/views/columns/model/testing_page.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;
using testing::threeDeepPage;

// Every action the browser may call, written down as one line each.
struct Recorder {
  std::vector<std::string> calls;
  MWActions act;
  std::function<void(const MWItem&)> open;
  Recorder() {
    act.openFolder = [this](const MWItem& i) { calls.push_back("openFolder " + std::to_string(i.id)); };
    act.openCrumb = [this](int n) { calls.push_back("openCrumb " + std::to_string(n)); };
    act.copyIn = [this](const FilePaths& paths, const std::optional<MWItem>& folder) {
      calls.push_back("copyIn " + std::to_string(paths.size()) + " " + (folder ? std::to_string(folder->id) : "here"));
    };
    open = [this](const MWItem& i) { calls.push_back("open " + std::to_string(i.id)); };
  }
};

MWItem itemOf(const MWPage& page, uint64_t id) {
  for (const MWColumn& c : page.columns)
    for (const MWItem& i : c.items)
      if (i.id == id) return i;
  for (const MWItem& i : page.items)
    if (i.id == id) return i;
  return fileItem(id, "missing");
}

TEST(ColumnPick, FoldersOpenFilesOfAncestorsFirstOpenTheirFolder) {
  const MWPage page = threeDeepPage();
  const struct {
    uint64_t item;
    int column;
    std::vector<std::string> calls;
    std::optional<uint64_t> selection;  // starting from 21 selected
  } cases[] = {
      {9, 1, {}, 21},                  // Day 1 is open in the next column: focus moves only
      {12, 2, {}, 21},
      {13, 2, {"openFolder 13"}, {}},  // another folder of the path opens and clears the selection
      {22, 3, {"openFolder 22"}, {}},
      {4, 0, {"openCrumb -1"}, 4},     // a file of the root: the root becomes current, then it is picked
      {5, 1, {"openCrumb 0"}, 5},
      {20, 3, {}, 20},                 // a file of the current folder only becomes the selection
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    Recorder r;
    ColumnsState state{std::nullopt, false, 21};
    pick(page, state, r.act, itemOf(page, c.item), c.column);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(state, (ColumnsState{c.column, true, c.selection}));
  }
}

TEST(ColumnMoves, EveryDirectionAtBothEnds) {
  const MWPage page = threeDeepPage();
  // Display order: root [Dailies 3, notes 4]; Dailies [Day 1 9, a.mov 5]; Day 1 [Cam A 12, Cam B 13];
  // current [Sound 22, clip 2 21, clip 10 20].
  const std::optional<ColumnMove> none;
  const struct {
    ColumnDirection direction;
    int column;
    std::optional<uint64_t> selection;
    std::optional<ColumnMove> move;
  } cases[] = {
      {ColumnDirection::down, 3, {}, ColumnMove::pick(itemOf(page, 22), 3)},   // nothing lit: first
      {ColumnDirection::up, 3, {}, ColumnMove::pick(itemOf(page, 20), 3)},     // nothing lit: last
      {ColumnDirection::down, 3, 999, ColumnMove::pick(itemOf(page, 22), 3)},  // lit id gone: first
      {ColumnDirection::down, 3, 21, ColumnMove::pick(itemOf(page, 20), 3)},
      {ColumnDirection::up, 3, 21, ColumnMove::pick(itemOf(page, 22), 3)},
      {ColumnDirection::down, 3, 20, none},                                   // last row
      {ColumnDirection::up, 3, 22, none},                                     // first row
      {ColumnDirection::up, 0, 21, none},                                     // column 0 lights Dailies, its first
      {ColumnDirection::down, 0, 21, ColumnMove::pick(itemOf(page, 4), 0)},
      {ColumnDirection::down, 2, {}, ColumnMove::pick(itemOf(page, 13), 2)},  // the path's Cam A is lit
      {ColumnDirection::right, 1, {}, ColumnMove::pick(itemOf(page, 12), 2)},
      {ColumnDirection::right, 2, {}, ColumnMove::pick(itemOf(page, 22), 3)},
      {ColumnDirection::right, 3, 21, none},                                  // from the last column
      {ColumnDirection::left, 2, {}, ColumnMove::back(1)},
      {ColumnDirection::left, 0, {}, none},
      {ColumnDirection::left, 4, {}, none},                                   // outside the shown columns
      {ColumnDirection::down, -1, {}, none},
      {ColumnDirection::last, 3, 22, ColumnMove::pick(itemOf(page, 20), 3)},
      {ColumnDirection::first, 3, 20, ColumnMove::pick(itemOf(page, 22), 3)},
      {ColumnDirection::last, 3, {}, ColumnMove::pick(itemOf(page, 20), 3)},   // nothing lit
      {ColumnDirection::first, 3, 22, ColumnMove::pick(itemOf(page, 22), 3)},  // on it: brought back into view
      {ColumnDirection::last, 1, {}, ColumnMove::pick(itemOf(page, 5), 1)},    // a column of the path
      {ColumnDirection::first, 5, {}, none},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(move(page, cases[i].direction, cases[i].column, cases[i].selection), cases[i].move) << "case " << i;
  }

  MWPage emptyNext = page;
  emptyNext.items.clear();
  EXPECT_EQ(move(emptyNext, ColumnDirection::right, 2, std::nullopt), none);
  EXPECT_EQ(move(emptyNext, ColumnDirection::down, 3, std::nullopt), none);
  EXPECT_EQ(move(emptyNext, ColumnDirection::last, 3, std::nullopt), none);
}

TEST(ColumnKeys, TheWorkingColumnTakesTheKeys) {
  const MWPage page = threeDeepPage();
  const struct {
    ColumnsState state;
    ColumnKey key;
    bool handled;
    std::vector<std::string> calls;
    ColumnsState after;
  } cases[] = {
      // No focus yet: the last column works; nothing lit there, Return goes elsewhere.
      {{}, ColumnKey::enter, false, {}, {}},
      {{{}, false, 21}, ColumnKey::enter, true, {"open 21"}, {{}, false, 21}},
      // Return in a column of the path opens its lit folder through the window's open.
      {{1, true, 21}, ColumnKey::enter, true, {"open 9"}, {1, true, 21}},
      // A focus beyond the shown columns is clamped to the last.
      {{7, true, 20}, ColumnKey::enter, true, {"open 20"}, {7, true, 20}},
      {{}, ColumnKey::down, true, {"openFolder 22"}, {3, true, {}}},
      {{3, true, 22}, ColumnKey::down, true, {}, {3, true, 21}},
      {{3, true, 21}, ColumnKey::left, true, {"openCrumb 2"}, {2, true, {}}},
      {{0, true, {}}, ColumnKey::left, false, {}, {0, true, {}}},
      {{0, true, 21}, ColumnKey::down, true, {"openCrumb -1"}, {0, true, 4}},
      {{3, true, 20}, ColumnKey::right, false, {}, {3, true, 20}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Recorder r;
    ColumnsState state = cases[i].state;
    EXPECT_EQ(press(page, state, r.act, r.open, cases[i].key), cases[i].handled) << "case " << i;
    EXPECT_EQ(r.calls, cases[i].calls) << "case " << i;
    EXPECT_EQ(state, cases[i].after) << "case " << i;
  }
}

TEST(ColumnDrops, EachColumnDropsIntoItsOwnFolder) {
  const MWPage page = threeDeepPage();
  const struct {
    int column;
    std::optional<std::string> call;
  } cases[] = {
      {3, "copyIn 2 here"},  // the current folder
      {2, "copyIn 2 9"},     // Day 1, found in column 1
      {1, "copyIn 2 3"},
      {0, {}},               // the root takes drops only when it is the last column
      {4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    Recorder r;
    const std::optional<ColumnDrop> target = dropTarget(page, c.column);
    ASSERT_EQ(target.has_value(), c.call.has_value());
    if (target) {
      r.act.copyIn({"/tmp/a", "/tmp/b"}, target->folder);
      EXPECT_EQ(r.calls, std::vector<std::string>{*c.call});
    }
  }
  MWPage missing = page;
  missing.columns[1].items = {fileItem(5, "a.mov")};  // Day 1 no longer listed in Dailies
  EXPECT_EQ(dropTarget(missing, 2), std::nullopt);
  MWPage root;
  root.items = {fileItem(1, "a.txt")};
  EXPECT_EQ(dropTarget(root, 0), ColumnDrop{});
}

TEST(ColumnVerbs, OpenAndDetailsPickInTheItemsColumnFirst) {
  const MWPage page = threeDeepPage();
  Recorder r;
  ColumnsState state{3, true, 21};
  std::vector<std::string> order;
  MWItemVerbs verbs;
  verbs.open = [&](const MWItem& i) { order.push_back("open " + std::to_string(i.id)); };
  verbs.details = [&](const MWItem& i) { order.push_back("details " + std::to_string(i.id)); };
  verbs.share = [&](const MWItem& i) { order.push_back("share " + std::to_string(i.id)); };
  const MWItemVerbs wrapped = wrapVerbs(verbs, [&](const MWItem& item) {
    if (const std::optional<int> c = columnHolding(page, item.id)) {
      pick(page, state, r.act, item, *c);
      order.insert(order.end(), r.calls.begin(), r.calls.end());
      r.calls.clear();
    }
  });
  wrapped.open(itemOf(page, 5));
  wrapped.details(itemOf(page, 20));
  wrapped.share(itemOf(page, 4));
  EXPECT_EQ(order, (std::vector<std::string>{"openCrumb 0", "open 5", "details 20", "share 4"}));
  EXPECT_EQ(state, (ColumnsState{3, true, 20}));
}

}  // namespace
}  // namespace pelk::app::views
