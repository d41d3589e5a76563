// The trash page's texts as tables: the header's line, the empty state's title, the count, a
// deleted item's detail line, the time it has left and its Restore key's help.
#include "app/views/main-window/drive_trash_texts.h"

#include <gtest/gtest.h>

#include <limits>

namespace pelk::app::views {
namespace {

TEST(DriveTrashTexts, HeaderEmptyStateAndCount) {
  EXPECT_EQ(trashHeaderLine("", "Studio"), "Deleted from Studio. Restore puts it back where it was.");
  EXPECT_EQ(trashHeaderLine("2+ items \u00b7 30-day window", "Studio"), "2+ items \u00b7 30-day window");
  EXPECT_EQ(trashEmptyTitle("Studio"), "Nothing in Studio\u2019s Trash");
  EXPECT_EQ(trashCountText(500, true), "500+");
  EXPECT_EQ(trashCountText(500, false), "500");
  EXPECT_EQ(trashCountText(1, false), "1");
}

TEST(DriveTrashTexts, TheTimeLeft) {
  const struct {
    double seconds;
    const char* text;
    bool leaving;
  } cases[] = {
      {-3600, "Leaving now", true},
      {0, "Leaving now", true},
      {std::numeric_limits<double>::quiet_NaN(), "Leaving now", true},
      {0.5, "under a minute left", false},
      {30, "under a minute left", false},
      {59.9, "under a minute left", false},
      {60, "1 min left", false},
      {61, "2 min left", false},  // rounded up to whole minutes
      {3599, "1 hr left", false},
      {3601, "1 hr, 1 min left", false},
      {86'400 * 29 + 3600 * 23 + 59 * 60 + 1, "30 days left", false},  // a minute up carries into the days
      {86'400 * 2 + 3600 * 3 + 1, "2 days, 3 hr left", false},
      {1e300, "a while left", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trashTimeLeftText(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(trashLeaving(c.seconds), c.leaving) << c.seconds;
  }
}

TEST(DriveTrashTexts, WhoDeletedItAndTheKeysHelp) {
  Retained row;
  row.path = "/Film/clip.mov";
  row.size = 1'500'000;
  row.deletedAt = 1'000;
  const std::string detail = trashDeletedLine(row, 2'000);
  EXPECT_EQ(detail.rfind("Film, 1.5 MB, ", 0), 0u) << detail;
  EXPECT_TRUE(detail.ends_with(" \u00b7 deleted by someone")) << detail;
  const struct {
    const char* actor;
    const char* who;
  } cases[] = {
      {"unknown", "someone"},
      {"  ", "someone"},
      {" unknown ", "someone"},
      {"Ana on Studio", "Ana on Studio"},
      {"unknown person", "unknown person"},
      // A deletion through a share: the computer's name and the moment, which the line already
      // gives as its day.
      {"vm, 2026-12-31 19.26.37", "vm"},
      {"studio-laptop,2024-05-01 14.03.09\n", "studio-laptop"},
      {", 2026-12-31 19.26.37", "someone"},  // a computer whose name could not be read
      {"Smith, Jones", "Smith, Jones"},
  };
  for (const auto& c : cases) {
    row.actor = c.actor;
    const std::string line = trashDeletedLine(row, 2'000);
    EXPECT_TRUE(line.ends_with(std::string(" \u00b7 deleted by ") + c.who)) << c.actor << " reads " << line;
  }

  EXPECT_EQ(trashRestoreKeyHelp("/Film/clip.mov", false), "Put clip.mov back where it was");
  EXPECT_EQ(trashRestoreKeyHelp("/Film/clip.mov", true), "Restoring clip.mov\u2026");
}

}  // namespace
}  // namespace pelk::app::views
