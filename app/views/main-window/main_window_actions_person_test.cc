// The window's actions used as a person would, through the real program, daemon and SMB server:
// pelk-window-scenario's second script signs in from the tray, opens the window on the first
// drive, mounts it from the folder's Mount, drops a file on its listing from a file manager's
// window through the X server's drag and drop, finds it listed and reads it back through smbclient,
// and keeps an uploaded file offline from its row's menu.
#include "app/views/main-window/testing/window_script_run.h"

namespace {

TEST(MainWindowActionsAsAPerson, DropAFileAndKeepAnotherOffline) {
  pelk::app::views::testing::runWindowScript("actions", "the program's log has no error line from the window's opening on");
}

}  // namespace
