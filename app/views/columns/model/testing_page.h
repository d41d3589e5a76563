// A drive opened three folders deep, as the column tables walk it: Work / Dailies / Day 1 / Cam A.
#pragma once

#include "app/models/items/mw_page.h"
#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views::testing {

inline MWPage threeDeepPage() {
  MWPage p;
  p.drive = MWDrive{"01HZX", "Work"};
  p.trail = {{3, "Dailies"}, {9, "Day 1"}, {12, "Cam A"}};
  p.phase.state = MWPhase::Loaded{};
  p.columns = {
      {0, "Work", {MWPhase::Loaded{}}, {fileItem(4, "notes.txt"), folderItem(3, "Dailies")}},
      {3, "Dailies", {MWPhase::Loaded{}}, {folderItem(9, "Day 1"), fileItem(5, "a.mov")}},
      {9, "Day 1", {MWPhase::Loaded{}}, {folderItem(13, "Cam B"), folderItem(12, "Cam A")}},
  };
  p.items = {fileItem(20, "clip 10.mov"), fileItem(21, "clip 2.mov"), folderItem(22, "Sound")};
  return p;
}

}  // namespace pelk::app::views::testing
