// The main window used as a person would, through the real program, daemon and SMB server:
// pelk-window-scenario in namespaces of its own signs in from the tray at the gateway stand-in,
// opens the window from the tray's footer on the first of two drives, opens a folder and comes
// back by its crumb, switches the view to mosaic and back, watches two beats relist the root
// without stacking or blanking its rows, opens a folder by a click, the arrows and Return and walks
// the window by Tab, and comes back to the second drive after a restart, pressing the window's
// items through the desktop's accessibility bus and the keys and clicks through the X server.
#include "app/views/main-window/testing/window_script_run.h"

namespace {

TEST(MainWindowAsAPerson, OpenBrowseSwitchViewsAndComeBackToTheDriveShown) {
  pelk::app::views::testing::runWindowScript("window", "the program's log has no error line from the window's opening on");
}

}  // namespace
