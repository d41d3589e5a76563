// Share links as a person meets them in this version, through the real program: pelk-window-
// scenario's share script opens a file's Share… from its menu: the sheet says links are on their
// way in the desktop's words and offers the drive's Access, Escape closes it alone; the drive
// menu's Links says the same and its key opens the Access tab; the tray's Share tab reads as
// before.
#include "app/views/main-window/testing/window_script_run.h"

namespace {

TEST(ShareLinksAsAPerson, TheSheetAndTheLinksPageSayLinksAreOnTheirWayAndLeadToAccess) {
  pelk::app::views::testing::runWindowScript("share", "the program's log has no error line from the window's opening on");
}

}  // namespace
