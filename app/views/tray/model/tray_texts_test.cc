// The tray's smaller rules as tables: tab titles and counts, the transfer glyph, the percentage,
// the row and trash texts, the account menu's items and arrows, and where the window goes.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "app/views/tray/model/account_menu.h"
#include "app/views/tray/model/popup_placement.h"
#include "app/views/tray/model/transfer_glyph.h"
#include "app/models/trash_texts.h"
#include "app/models/tray_row_texts.h"
#include "app/views/tray/model/tray_tab.h"

namespace pelk::app::views {
namespace {

using models::LandingLine;
using models::Transfer;
using State = LandingLine::State;

TEST(TrayTab, TitlesInStripOrder) {
  std::vector<std::string> seen;
  for (TrayTab tab : kTrayTabs) {
    seen.push_back(std::string(rawValue(tab)) + "=" + std::string(title(tab)));
    // Each raw value must lead back to its own tab, so two tabs sharing one raw value would fail
    // here.
    EXPECT_EQ(trayTabFromRaw(rawValue(tab)), tab);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"activity=Activity", "drives=Drives", "share=Share", "trash=Trash"}));
  // A title is not a raw value: the lookup minds the case.
  EXPECT_FALSE(trayTabFromRaw("Drives"));
}

TEST(TrayTab, ChipsAndTooltipsFollowTheCount) {
  const struct {
    TrayCounts counts;
    std::optional<long long> chip;
    const char* help;
  } cases[] = {
      {{{TrayTab::drives, 1}}, 1, "Drives, 1"},
      {{{TrayTab::drives, 0}}, std::nullopt, "Drives"},
      {{{TrayTab::drives, -3}}, std::nullopt, "Drives"},
      {{{TrayTab::trash, 5}}, std::nullopt, "Drives"},  // no entry for this tab
      {{}, std::nullopt, "Drives"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chipCount(c.counts, TrayTab::drives), c.chip) << c.help;
    EXPECT_EQ(tabHelp(c.counts, TrayTab::drives), c.help);
  }
}

// The defaults give a plain row with no flags and no stop reason, so a case spells out only what
// it is about. Drive, file id and path are fixed.
Transfer row(uint64_t size, uint64_t local, uint64_t owed, uint8_t flags = 0, std::optional<uint8_t> stop = {}) {
  Transfer t;
  t.drive = "Work";
  t.fileID = 1;
  t.size = size;
  t.local = local;
  t.owed = owed;
  t.flags = flags;
  t.stop = stop;
  t.path = "/a.txt";
  return t;
}

// The row alone has everything still owed, which would give a fraction of 0. The landing line says
// 25 of 100, so the 0.25 expected below can only come from the landing.
Transfer landed(State state) {
  Transfer t = row(100, 100, 100);
  t.landing = LandingLine{"Work", 1, 100, 25, state, "a.txt", ""};
  return t;
}

TEST(TransferGlyph, TheRuleTable) {
  // Built outside the table because row() takes no argument for an ended session.
  Transfer ended = row(100, 0, 0, 0x40);
  ended.sessionEnded = true;
  // Rows with nothing owed count as downloads, with local / size as the fraction: 25 of 100 is
  // 0.25. Rows with bytes owed count as uploads, with the part no longer owed: (100 - 50) / 100 is
  // 0.5. An empty file gives 1 instead of dividing by zero. A failed badge has no fraction, and
  // the last value is true for rows that are paused or waiting.
  const struct {
    const char* what;
    Transfer row;
    TransferGlyph glyph;
  } cases[] = {
      {"an upload with nothing sent", row(100, 100, 100), {Badge::uploading, 0.0, false}},
      {"an empty file", row(0, 0, 0), {Badge::downloading, 1.0, false}},
      {"a download a quarter here", row(100, 25, 0), {Badge::downloading, 0.25, false}},
      {"a download being fetched", row(100, 25, 0, 0x40), {Badge::downloading, 0.25, false}},
      {"a download paused", row(100, 25, 0, 0x20, 1), {Badge::downloading, 0.25, true}},
      {"a download halted for room", row(100, 25, 0, 0x20, 3), {Badge::failed, std::nullopt, false}},
      {"a download halted, no reason", row(100, 25, 0, 0x20), {Badge::failed, std::nullopt, false}},
      {"halted and waiting for the cloud", row(100, 25, 0, 0x60), {Badge::downloading, 0.25, true}},
      {"an upload waiting for the cloud", row(100, 100, 50, 0x50), {Badge::uploading, 0.5, false}},
      {"a wait held by an ended sign-in", ended, {Badge::failed, std::nullopt, false}},
      {"a landing finishing", landed(State::finishing), {Badge::uploading, 0.25, false}},
      {"a landing waiting", landed(State::waiting), {Badge::uploading, 0.25, true}},
      {"a landing unsure", landed(State::unsure), {Badge::uploading, 0.25, false}},
      {"a landing with no room", landed(State::full), {Badge::failed, std::nullopt, false}},
      {"a landing kept", landed(State::kept), {Badge::failed, std::nullopt, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(TransferGlyph::of(c.row), c.glyph) << c.what;
}

TEST(TransferGlyph, PercentFloorsAndClamps) {
  // Rounding down keeps "100%" for a fraction of 1 or more, so 0.9999 still reads "99%". 0.29 and
  // 0.57 are here because 0.29 * 100 comes out just under 29 in floating point, where a bare floor
  // would give 28. Values outside 0 to 1 are clamped, and NaN reads as "0%".
  const struct {
    double fraction;
    const char* text;
  } cases[] = {{0, "0%"},     {0.999, "99%"}, {0.9999, "99%"}, {1, "100%"},  {1.7, "100%"},
               {-0.5, "0%"},  {0.29, "29%"},  {0.57, "57%"},   {0.005, "0%"}, {std::nan(""), "0%"}};
  for (const auto& c : cases) EXPECT_EQ(percentText(c.fraction), c.text) << c.fraction;
}

TEST(TrayRowTexts, TitlesDetailsAndGroupTail) {
  EXPECT_EQ(rowTitle("/Projects/Plans/a.pdf"), "a.pdf");
  EXPECT_EQ(rowHelp("Work", "/Projects/a.pdf"), "Work: /Projects/a.pdf");
  // With nothing owed, the first amount is what is here: 1,500,000 bytes, with 1 MB as 1,000,000.
  // In the next check 2,000,000 of 3,000,000 are owed, so it is what has been sent, 1 MB.
  EXPECT_EQ(transferRowDetail(row(3'000'000, 1'500'000, 0)), "1.5 MB of 3 MB");
  EXPECT_EQ(transferRowDetail(row(3'000'000, 3'000'000, 2'000'000)), "1 MB of 3 MB");
  EXPECT_EQ(transferRowDetail(row(0, 0, 0)), "0 bytes of 0 bytes");

  // Eight rows fit without a tail, so the text counts from the ninth: 11 rows give 11 - 8 = 3
  // more.
  EXPECT_FALSE(moreRowsText(8));
  EXPECT_EQ(moreRowsText(9), "and 1 more");
  EXPECT_EQ(moreRowsText(11), "and 3 more");

  EXPECT_EQ(summaryAccessibleLabel("Uploading 3 files", "2 MB of 3 MB, measuring"),
            "Uploading 3 files, 2 MB of 3 MB, measuring");
  // The flag says whether the files are showing now, and the texts name what a click would do:
  // true offers to hide them, false to show them.
  EXPECT_EQ(summaryHint(true), "Hides the files");
  EXPECT_EQ(summaryMenuTitle(false), "Show files");
  EXPECT_EQ(summaryMenuSymbol(true), "eye.slash");
}

TEST(TrayRowTexts, ActionButtonsAndMenus) {
  using A = Transfer::Action;
  const struct {
    A action;
    const char* raw;
    const char* title;
    const char* symbol;
  } cases[] = {{A::tryAgain, "tryAgain", "Try again", "arrow.clockwise"},
               {A::signIn, "signIn", "Sign in", "person.crop.circle"},
               {A::freeUpSpace, "freeUpSpace", "Free up space", "internaldrive"},
               {A::showCopy, "showCopy", "Show in Files", "macwindow"}};
  // The raw names are checked in both directions, so a renamed action cannot pass with only one of
  // them changed.
  for (const auto& c : cases) {
    EXPECT_EQ(rawValue(c.action), c.raw);
    EXPECT_EQ(transferActionFromRaw(c.raw), c.action);
    EXPECT_EQ(actionTitle(c.action), c.title);
    EXPECT_EQ(actionSymbol(c.action), c.symbol);
  }
  EXPECT_FALSE(transferActionFromRaw("TryAgain"));
}

// Milliseconds of a local wall time, so the day texts do not depend on the machine's zone.
int64_t localMs(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so March 2025 is stored as 125 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // A negative value lets mktime work out whether daylight saving applies on that date; a fixed 0
  // or 1 could shift the hour.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

TEST(TrashTexts, DetailAndRetention) {
  // A fixed present of 4 March 2025, 18:00 decides the day texts: the same day shows a time, 3
  // March shows "Yesterday" and 20 February shows its date. The folder is the item's parent, also
  // for a path that ends in a slash, and is left out for an item at the top.
  const int64_t now = localMs(2025, 3, 4, 18, 0);
  const struct {
    const char* path;
    int64_t deleted;
    const char* detail;
  } cases[] = {
      {"/Projects/Plans/a.pdf", localMs(2025, 3, 4, 15, 7), "Plans, 12 MB, 3:07 PM"},
      {"/a.pdf", localMs(2025, 3, 3, 9, 0), "12 MB, Yesterday"},
      {"/Projects/Plans/", localMs(2025, 2, 20, 9, 0), "Projects, 12 MB, Feb 20"},
      {"a.pdf", localMs(2025, 3, 4, 9, 0), "12 MB, 9:00 AM"},
  };
  for (const auto& c : cases) {
    Retained item;
    item.path = c.path;
    item.size = 12'000'000;
    item.deletedAt = static_cast<uint64_t>(c.deleted);
    EXPECT_EQ(trashRowDetail(item, now), c.detail) << c.path;
  }
  // A day is 86,400 seconds and only whole days count: 2,591,999 is one second short of 30 days
  // and reads as 29. Less than one day names no number.
  const struct {
    uint64_t seconds;
    const char* text;
  } windows[] = {{0, "Recently deleted"},      {86'399, "Recently deleted"}, {86'400, "Kept for 1 days"},
                 {2'591'999, "Kept for 29 days"}, {2'592'000, "Kept for 30 days"}};
  for (const auto& w : windows) EXPECT_EQ(keptForDaysText(w.seconds), w.text) << w.seconds;
}

TEST(AccountMenu, ItemsWithAndWithoutSignOut) {
  const auto four = accountMenuItems(true);
  // ASSERT instead of EXPECT: the loop below indexes four entries, and going on with a shorter
  // list would read past its end.
  ASSERT_EQ(four.size(), 4u);
  const struct {
    const char* symbol;
    const char* title;
    bool divided;
    std::optional<std::string> shortcut;
  } expected[] = {{"person.crop.circle", "Account", false, std::nullopt},
                  {"gearshape", "Settings\u2026", false, "Ctrl+,"},
                  {"rectangle.portrait.and.arrow.right", "Sign out", true, std::nullopt},
                  {"power", "Quit PELK DRIVE", false, "Ctrl+Q"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(four[i].symbol, expected[i].symbol);
    EXPECT_EQ(four[i].title, expected[i].title);
    EXPECT_EQ(four[i].divided, expected[i].divided) << four[i].title;
    EXPECT_EQ(four[i].shortcut, expected[i].shortcut) << four[i].title;
  }
  EXPECT_EQ(four[2].command, AccountMenuItem::Command::signOut);
  const auto three = accountMenuItems(false);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[2].title, "Quit PELK DRIVE");
  // The divider sits above Sign out when there is one, and moves to Quit when there is none, so
  // either menu has exactly one.
  EXPECT_TRUE(three[2].divided);
  EXPECT_FALSE(three[1].divided);
}

TEST(AccountMenu, ArrowsWrap) {
  // With nothing highlighted, a step down starts at the first item and a step up at the last. Past
  // either end it wraps around: from 3 to 0, and from 0 to 3.
  const struct {
    std::optional<int> current;
    int step;
    int expected;
  } cases[] = {{std::nullopt, 1, 0}, {std::nullopt, -1, 3}, {0, 1, 1}, {3, 1, 0}, {0, -1, 3}, {2, -1, 1}};
  for (const auto& c : cases) EXPECT_EQ(nextHighlight(c.current, c.step, 4), c.expected);
  // A single item wraps onto itself.
  EXPECT_EQ(nextHighlight(0, 1, 1), 0);
}

TEST(PopupPlacement, UnderTheIconOrThePointerKeptOnScreen) {
  const ScreenRect screen{0, 0, 1280, 800};
  // The same screen without a 28-pixel strip at the top; 28 + 772 still ends at 800.
  const ScreenRect belowPanel{0, 28, 1280, 772};
  // The window is 440 wide. Its right edge lines up with the icon's: 1000 + 24 - 440 = 584, and
  // its top is 4 below the icon: 40 + 24 + 4 = 68. Without an icon the pointer stands in: 900 -
  // 440 = 460 and 100 + 4 = 104. The result is then kept inside the available area: 704 is moved
  // up to 800 - 300 = 500. A window taller than the area would end up at -100, so the top edge
  // wins and it starts at 0.
  const struct {
    const char* what;
    std::optional<ScreenRect> icon;
    ScreenPoint pointer;
    int height;
    ScreenRect available;
    ScreenPoint at;
  } cases[] = {
      {"under an icon of the top bar", ScreenRect{1000, 0, 24, 24}, {5, 5}, 300, belowPanel, {584, 28}},
      {"under an icon, room to spare", ScreenRect{1000, 40, 24, 24}, {5, 5}, 300, screen, {584, 68}},
      {"no geometry: the pointer", std::nullopt, {900, 100}, 300, screen, {460, 104}},
      {"an empty geometry counts as none", ScreenRect{0, 0, 0, 0}, {900, 100}, 300, screen, {460, 104}},
      {"pointer near the left edge", std::nullopt, {100, 100}, 300, screen, {0, 104}},
      {"pointer near the bottom", std::nullopt, {900, 700}, 300, screen, {460, 500}},
      {"icon of a bottom panel", ScreenRect{1240, 776, 24, 24}, {5, 5}, 300, ScreenRect{0, 0, 1280, 772}, {824, 472}},
      {"taller than the screen keeps its top", std::nullopt, {900, 100}, 900, screen, {460, 0}},
      {"a second screen to the right", std::nullopt, {1500, 10}, 300, ScreenRect{1280, 0, 1024, 768}, {1280, 14}},
  };
  // The icon rows put the pointer at 5, 5, far from the icon, so a placement that followed the
  // pointer there would fail.
  for (const auto& c : cases) {
    EXPECT_EQ(trayPopupPlace(c.icon, c.pointer, 440, c.height, c.available), c.at) << c.what;
  }
}

}  // namespace
}  // namespace pelk::app::views
